/*
 * Draws the linked instances as a curses table and turns keys into settings. ouvrir must succeed
 * before anything is drawn or read, since it creates the screen that the other curses calls use.
 * lireEntree passes each key to touche, which moves the selection or calls changer or
 * appliquerATous, then redraws through rafraichir. The selection is numeroChoisi and rangChoisi,
 * kept in step by choisie, plus reglageChoisi, an index into the list from colonnesReglages and
 * not into COLONNES. message carries the outcome of a change to the bottom of the screen.
 */
#include "VueTerminal.h"

#include "Chemins.h"
#include "Colonnes.h"
#include "Disposition.h"
#include "Largeur.h"
#include "Reglage.h"

#include <curses.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace velmora::console
{
namespace
{

constexpr int LIGNE_TITRES = 2;
constexpr int PREMIERE_INSTANCE = 3;
constexpr int LIGNES_DU_BAS = 2; // the message, then the keys
constexpr int MARGE = 2;         // "> " before the selected instance
constexpr int CRANS_PAGE = 10;
constexpr const char* AIDE =
    "\xE2\x86\x91\xE2\x86\x93 instance   \xE2\x86\x90\xE2\x86\x92 setting   "
    "+/- one step   PgUp/PgDn ten steps   s style   "
    "a apply to all   q quit";

// The columns that show a setting, in table order.
std::vector<std::size_t> colonnesReglages()
{
    std::vector<std::size_t> r;
    for (std::size_t k = 0; k < NOMBRE_COLONNES; ++k)
        if (COLONNES[k].reglage != nullptr)
            r.push_back(k);
    return r;
}

// Writes at (y, x) at most `largeur` columns, never past the screen's edge (which would wrap).
void ecrire(int y, int x, const std::string& texte, int largeur = -1)
{
    if (y < 0 || y >= LINES || x >= COLS)
        return;
    const int reste = COLS - x;
    mvaddstr(y, x, ajuster(texte, largeur < 0 ? reste : std::min(largeur, reste)).c_str());
}

} // namespace

VueTerminal::~VueTerminal()
{
    // endwin gives the terminal back its modes and must come before delscreen frees the screen. A
    // null ecran means there is no screen to undo.
    if (ecran != nullptr)
    {
        endwin();
        delscreen(static_cast<SCREEN*>(ecran));
    }
}

bool VueTerminal::ouvrir()
{
    // newterm returns null on a terminal it cannot drive, where initscr would end the process.
    auto* s = newterm(nullptr, stdout, stdin);
    if (s == nullptr)
        return false;
    ecran = s;
    // Keys come from the terminal only; anything else would read as an endless end of input.
    clavier = ::isatty(STDIN_FILENO) != 0;
    cbreak();
    noecho();
    nonl();
    // keypad turns escape sequences into KEY_ codes; nodelay makes getch return ERR when no key
    // waits, which ends the loop in lireEntree.
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    curs_set(0);
    return true;
}

void VueTerminal::demarrer(int p)
{
    port = p;
}

std::vector<Client*> VueTerminal::instances() const
{
    std::vector<Client*> r;
    // A client marked for closing stays in clients() until the end of the turn, so it is filtered
    // here. The pointers belong to serveur and must not be kept past the turn.
    for (const auto& c : serveur.clients())
        if (c->rejoint && c->raisonFin == nullptr)
            r.push_back(c.get());
    return r;
}

Client* VueTerminal::choisie()
{
    const auto liste = instances();
    if (liste.empty())
        return nullptr;
    auto trouve = std::find_if(liste.begin(), liste.end(),
                               [&](const Client* c) { return c->numero == numeroChoisi; });
    // The chosen instance has left: take the one now at its rank, or the last. With three
    // instances and rank 2 leaving, min(2, 1) picks rank 1.
    if (trouve == liste.end())
        trouve =
            liste.begin() + static_cast<std::ptrdiff_t>(std::min(rangChoisi, liste.size() - 1));
    numeroChoisi = (*trouve)->numero;
    rangChoisi = static_cast<std::size_t>(trouve - liste.begin());
    return *trouve;
}

void VueTerminal::rafraichir(double maintenantMs)
{
    erase();
    const auto liste = instances();
    // Called for its effect: it brings rangChoisi up to date with who has left.
    choisie();

    attron(A_BOLD);
    char titre[128];
    std::snprintf(titre, sizeof titre, "velmora console \xC2\xB7 127.0.0.1:%d \xC2\xB7 %zu %s",
                  port, liste.size(), liste.size() == 1 ? "instance" : "instances");
    ecrire(0, 0, titre);
    const auto d = disposer(COLS, MARGE);
    const auto titres = d.titres();
    for (std::size_t j = 0; j < d.colonnes.size(); ++j)
        ecrire(LIGNE_TITRES, d.x[j],
               caler(titres[d.colonnes[j]], d.largeurs[j], COLONNES[d.colonnes[j]].aDroite));
    attroff(A_BOLD);

    if (liste.empty())
        ecrire(PREMIERE_INSTANCE, MARGE,
               "No instance linked yet: each Velmora on this machine joins within a few seconds.");

    // Rows left for instances, with one blank above the message: 24 lines give 24 - 3 - 2 - 1 =
    // 18, rows 3 to 20. A tiny window still gets 1.
    const auto place =
        static_cast<std::size_t>(std::max(LINES - PREMIERE_INSTANCE - LIGNES_DU_BAS - 1, 1));
    if (rangChoisi < premiereLigne)
        premiereLigne = rangChoisi;
    if (rangChoisi >= premiereLigne + place)
        premiereLigne = rangChoisi + 1 - place;
    premiereLigne = std::min(premiereLigne, liste.empty() ? 0 : liste.size() - 1);

    const auto reglages = colonnesReglages();
    for (std::size_t r = premiereLigne; r < liste.size() && r < premiereLigne + place; ++r)
    {
        const int y = PREMIERE_INSTANCE + static_cast<int>(r - premiereLigne);
        const bool choisi = r == rangChoisi;
        if (choisi)
            ecrire(y, 0, ">");
        for (std::size_t j = 0; j < d.colonnes.size(); ++j)
        {
            const auto k = d.colonnes[j];
            const bool enValeur = choisi && k == reglages[reglageChoisi];
            if (enValeur)
                attron(A_REVERSE);
            ecrire(y, d.x[j],
                   caler(cli::afficher(cellule(liste[r]->instance, k, maintenantMs)), d.largeurs[j],
                         COLONNES[k].aDroite));
            if (enValeur)
                attroff(A_REVERSE);
        }
    }

    ecrire(LINES - 2, 0, message);
    attron(A_DIM);
    ecrire(LINES - 1, 0, AIDE);
    attroff(A_DIM);
    refresh();
}

void VueTerminal::lireEntree(double maintenantMs)
{
    // Takes the keys waiting and redraws once for all of them. An unhandled code such as
    // KEY_RESIZE counts too, so the table follows the window's new size.
    bool lu = false;
    for (int t = getch(); t != ERR; t = getch())
    {
        touche(t, maintenantMs);
        lu = true;
    }
    if (lu)
        rafraichir(maintenantMs);
}

void VueTerminal::touche(int t, double maintenantMs)
{
    const auto nombre = instances().size();
    const auto reglages = colonnesReglages();
    choisie();
    switch (t)
    {
    case KEY_UP:
    case 'k':
        if (rangChoisi > 0)
            numeroChoisi = instances()[--rangChoisi]->numero;
        break;
    case KEY_DOWN:
    case 'j':
        // Rank and number move together; with the rank alone, choisie would find the old number
        // again and undo the move.
        if (rangChoisi + 1 < nombre)
            numeroChoisi = instances()[++rangChoisi]->numero;
        break;
    case KEY_LEFT:
    case 'h':
        // Adds size - 1 instead of subtracting 1, as the arithmetic is unsigned: with 8 settings,
        // 0 goes to (0 + 7) % 8 = 7.
        reglageChoisi = (reglageChoisi + reglages.size() - 1) % reglages.size();
        break;
    case KEY_RIGHT:
    case 'l':
        reglageChoisi = (reglageChoisi + 1) % reglages.size();
        break;
    case '+':
    case '=':
        changer(1, false, maintenantMs);
        break;
    case '-':
    case '_':
        changer(-1, false, maintenantMs);
        break;
    case KEY_PPAGE:
        changer(CRANS_PAGE, false, maintenantMs);
        break;
    case KEY_NPAGE:
        changer(-CRANS_PAGE, false, maintenantMs);
        break;
    case 's':
    case 'S':
        reglageChoisi = 0; // the style column
        changer(1, true, maintenantMs);
        break;
    case 'a':
    case 'A':
        appliquerATous(maintenantMs);
        break;
    case 'q':
    case 'Q':
        quitter = true;
        break;
    default:
        break;
    }
}

namespace
{

// "Drive 26 %": the setting as the instance names it, and the value as the window writes it.
std::string reglageEtValeur(const Instance& i, const Colonne& colonne, double v)
{
    const auto* p = i.parametre(colonne.reglage);
    const auto nom = p != nullptr && !p->nom.empty() ? cli::afficher(p->nom) : colonne.titre;
    return nom + " " + texteReglage(colonne.reglage, v, "");
}

} // namespace

void VueTerminal::changer(int crans, bool cycle, double maintenantMs)
{
    auto* c = choisie();
    const auto& colonne = COLONNES[colonnesReglages()[reglageChoisi]];
    const auto* plage = plages.chercher(colonne.reglage);
    if (c == nullptr || plage == nullptr)
        return;
    const double v = valeurAuPas(*c, *plage, colonne.reglage, crans, cycle, maintenantMs);
    // A NaN from valeurAuPas needs no test here: regler refuses it and returns NaN. Otherwise the
    // message shows envoye, the value after clamping.
    const double envoye = regler(serveur, plages, *c, colonne.reglage, v, maintenantMs);
    message = std::isnan(envoye) ? "nothing sent to " + cli::afficher(c->instance.nom())
                                 : reglageEtValeur(c->instance, colonne, envoye) + " asked of " +
                                       cli::afficher(c->instance.nom());
}

void VueTerminal::appliquerATous(double maintenantMs)
{
    const auto* c = choisie();
    const auto& colonne = COLONNES[colonnesReglages()[reglageChoisi]];
    if (c == nullptr)
        return;
    // The chosen instance's asked value counts if recent, so applying right after a step copies
    // the new value and not the one last reported.
    const double v = valeurDeDepart(*c, colonne.reglage, maintenantMs);
    int nombre = 0;
    // Only instances for which regler sent the value are counted: one without the parameter, or
    // whose link is ending, adds nothing.
    for (const auto& autre : serveur.clients())
        if (autre->rejoint && autre.get() != c &&
            !std::isnan(regler(serveur, plages, *autre, colonne.reglage, v, maintenantMs)))
            ++nombre;
    message = reglageEtValeur(c->instance, colonne, v) + " asked of " + std::to_string(nombre) +
              (nombre == 1 ? " other instance" : " other instances");
}

} // namespace velmora::console
