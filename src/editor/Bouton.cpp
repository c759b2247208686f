#include "editor/Bouton.h"

#include "editor/Palette.h"
#include "editor/SansDessin.h"
#include "editor/Textes.h"

#include <cmath>
#include <numbers>

namespace
{

constexpr float DEBUT = -0.75f * std::numbers::pi_v<float>; // the sweep runs from -3pi/4 to +3pi/4
constexpr float BALAYAGE = 1.5f * std::numbers::pi_v<float>;

// Geometry of the two sizes of knob.
struct Mesures
{
    float cy, rayon, arc;
    int carre;
    float hauteurTitre, tailleTitre, epaisseurArc;
    int intervalles;
    float tickInterne, tickMajeur, tickMineur, tailleBornes, rayonBornes, decalageBornes,
        largeurBornes;
    int stries;
    float ombrePointeur, pointeur, tailleValeur, centreValeur, hauteurValeur, tailleAide, hautAide;
};

const Mesures& mesures(bool grand)
{
    static const Mesures g{
        .cy = 104,
        .rayon = 44,
        .arc = 58,
        .carre = 126,
        .hauteurTitre = 20,
        .tailleTitre = 15,
        .epaisseurArc = 7,
        .intervalles = 20,
        .tickInterne = 58 + 9,
        .tickMajeur = 58 + 16,
        .tickMineur = 58 + 13,
        .tailleBornes = 11,
        .rayonBornes = 58 + 20,
        .decalageBornes = 14,
        .largeurBornes = 60,
        .stries = 72,
        .ombrePointeur = 3.6f,
        .pointeur = 3.2f,
        .tailleValeur = 21,
        .centreValeur = 190,
        .hauteurValeur = 24,
        .tailleAide = 11.5f,
        .hautAide = 204,
    };
    static const Mesures p{
        .cy = 54,
        .rayon = 17,
        .arc = 24,
        .carre = 58,
        .hauteurTitre = 16,
        .tailleTitre = 11,
        .epaisseurArc = 4,
        .intervalles = 10,
        .tickInterne = 24 + 5,
        .tickMajeur = 24 + 10,
        .tickMineur = 24 + 8,
        .tailleBornes = 9,
        .rayonBornes = 24 + 12,
        .decalageBornes = 8,
        .largeurBornes = 44,
        .stries = 36,
        .ombrePointeur = 2.4f,
        .pointeur = 2.2f,
        .tailleValeur = 12,
        .centreValeur = 95,
        .hauteurValeur = 15,
        .tailleAide = 10,
        .hautAide = 103,
    };
    return grand ? g : p;
}

juce::Point<float> surCercle(float cx, float cy, float r, float a)
{
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

juce::Path arc(float cx, float cy, float r, float de, float a)
{
    juce::Path p;
    p.addCentredArc(cx, cy, r, r, 0.0f, de, a, true);
    return p;
}

void trait(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float epaisseur)
{
    juce::Path p;
    p.startNewSubPath(a);
    p.lineTo(b);
    g.strokePath(p, juce::PathStrokeType(epaisseur, juce::PathStrokeType::curved,
                                         juce::PathStrokeType::rounded));
}

} // namespace

VelmoraEditor::Bouton::Bouton(juce::AudioProcessorValueTreeState& etat, const char* id,
                              const char* t, bool g, Couleur c,
                              std::function<juce::String(double)> texte, const char* gch,
                              const char* drt, const char* a)
    : titre(fr(t)), gauche(fr(gch)), droite(fr(drt)), aide(a != nullptr ? fr(a) : juce::String()),
      grand(g), couleur(c), texteValeur(std::move(texte))
{
    setInterceptsMouseClicks(false, true);
    curseur.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    curseur.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    curseur.setRotaryParameters(1.25f * std::numbers::pi_v<float>,
                                2.75f * std::numbers::pi_v<float>, true);
    curseur.setMouseDragSensitivity(grand ? 320 : 240);
    curseur.setLookAndFeel(&sansDessin());
    curseur.onValueChange = [this] { repaint(); };
    addAndMakeVisible(curseur);
    // The attachment also gives the slider the parameter's range and its default value for
    // double-click and Alt-click.
    attache =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(etat, id, curseur);
}

VelmoraEditor::Bouton::~Bouton()
{
    attache.reset();
    curseur.setLookAndFeel(nullptr);
}

void VelmoraEditor::Bouton::setTooltip(const juce::String& texte)
{
    juce::SettableTooltipClient::setTooltip(texte);
    curseur.setTooltip(texte);
}

void VelmoraEditor::Bouton::resized()
{
    const auto& m = mesures(grand);
    const float cx = (float)getWidth() * 0.5f;
    curseur.setBounds(juce::roundToInt(cx - (float)m.carre * 0.5f),
                      juce::roundToInt(m.cy - (float)m.carre * 0.5f), m.carre, m.carre);
}

bool VelmoraEditor::Bouton::bipolaire() const
{
    return curseur.getMinimum() < 0.0 && curseur.getMaximum() > 0.0;
}

float VelmoraEditor::Bouton::angle(double valeur)
{
    return (float)curseur.valueToProportionOfLength(valeur) * BALAYAGE + DEBUT;
}

float VelmoraEditor::Bouton::angleRepos()
{
    return bipolaire() ? angle(0.0) : DEBUT;
}

void VelmoraEditor::Bouton::paint(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const auto& m = mesures(grand);
    const float W = (float)getWidth(), H = (float)getHeight();
    const float cx = W * 0.5f, cy = m.cy, R = m.rayon, A = m.arc;
    const float a0 = angleRepos(), a = angle(curseur.getValue());
    const bool auRepos = std::abs(a - a0) < 0.01f;
    const auto couleurArc = teinte(couleur == Accent ? p.accent : p.accentFort);
    const auto lueur = teinte(couleur == Accent ? SOMBRE.accent : SOMBRE.accentFort);
    const juce::PathStrokeType trace(m.epaisseurArc, juce::PathStrokeType::curved,
                                     juce::PathStrokeType::rounded);

    g.setColour(teinte(p.texte));
    g.setFont(espacee(m.tailleTitre));
    g.drawText(titre, juce::Rectangle<float>(0, 0, W, std::min(H, m.hauteurTitre)),
               juce::Justification::centred, true);

    g.setColour(teinte(p.piste));
    g.strokePath(arc(cx, cy, A, DEBUT, -DEBUT), trace);

    if (!auRepos)
    {
        const auto valeur = arc(cx, cy, A, std::min(a, a0), std::max(a, a0));
        if (grand)
        {
            for (auto [alpha, epaisseur] : {std::pair{0x1a, 22.0f}, std::pair{0x2e, 13.0f}})
            {
                g.setColour(couleurArc.withAlpha((juce::uint8)alpha));
                g.strokePath(valeur, juce::PathStrokeType(epaisseur, juce::PathStrokeType::curved,
                                                          juce::PathStrokeType::rounded));
            }
        }
        g.setColour(couleurArc);
        g.strokePath(valeur, trace);
    }

    for (int i = 0; i <= m.intervalles; ++i)
    {
        const float t = (float)i * BALAYAGE / (float)m.intervalles + DEBUT;
        const bool majeur = i == 0 || i == m.intervalles || (bipolaire() && 2 * i == m.intervalles);
        g.setColour(majeur ? teinte(p.texteSecondaire) : discret(p, p.texteDiscret, 0.5f));
        g.drawLine(juce::Line<float>(surCercle(cx, cy, m.tickInterne, t),
                                     surCercle(cx, cy, majeur ? m.tickMajeur : m.tickMineur, t)),
                   majeur ? 1.6f : 1.0f);
    }

    g.setColour(teinte(p.texteDiscret));
    g.setFont(police(m.tailleBornes, true));
    const float haut = cy + 0.7071065f * m.rayonBornes + 0.5f;
    const float ecart = 0.7071071f * m.rayonBornes + m.decalageBornes;
    g.drawText(
        gauche,
        juce::Rectangle<float>(cx - ecart - m.largeurBornes * 0.5f, haut, m.largeurBornes, 13.0f),
        juce::Justification::centred, false);
    g.drawText(
        droite,
        juce::Rectangle<float>(cx + ecart - m.largeurBornes * 0.5f, haut, m.largeurBornes, 13.0f),
        juce::Justification::centred, false);

    g.setColour(teinte(p.ombre));
    g.fillEllipse(juce::Rectangle<float>(2.15f * R, 2.15f * R).withCentre({cx, cy + 0.14f * R}));

    g.setGradientFill(juce::ColourGradient(teinte(saturateur::corpsBoutonHaut), cx - R, cy - R,
                                           teinte(saturateur::corpsBoutonBas), cx + R, cy + R,
                                           false));
    g.fillEllipse(cx - R, cy - R, 2.0f * R, 2.0f * R);

    for (int i = 0; i < m.stries; ++i)
    {
        const float t = (float)i * 2.0f * std::numbers::pi_v<float> / (float)m.stries;
        g.setColour(juce::Colours::white.withAlpha((juce::uint8)(i % 2 == 0 ? 0x1c : 0x08)));
        g.drawLine(
            juce::Line<float>(surCercle(cx, cy, 0.84f * R, t), surCercle(cx, cy, 0.985f * R, t)),
            1.0f);
    }

    const float c = 0.78f * R;
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0xb2));
    g.drawEllipse(cx - c, cy - c, 2.0f * c, 2.0f * c, 1.2f);
    g.setGradientFill(juce::ColourGradient(teinte(saturateur::capuchonHaut), cx - 0.35f * c,
                                           cy - 0.45f * c, teinte(saturateur::capuchonBas),
                                           cx + 0.6f * c, cy + 0.7f * c, true));
    g.fillEllipse(cx - c, cy - c, 2.0f * c, 2.0f * c);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x14));
    g.fillEllipse(cx - 0.75f * c, cy - 0.7f * c, 0.9f * c, 0.5f * c);

    const auto debut = surCercle(cx, cy, 0.24f * R, a), fin = surCercle(cx, cy, 0.92f * R, a);
    if (grand && !auRepos)
    {
        g.setColour(lueur.withAlpha((juce::uint8)0x59));
        trait(g, debut, fin, 7.0f);
    }
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x80));
    trait(g, debut.translated(0.8f, 0.8f), fin.translated(0.8f, 0.8f), m.ombrePointeur);
    g.setColour(auRepos ? teinte(saturateur::pointeurAuRepos)
                        : lueur.interpolatedWith(juce::Colours::white, 0.45f));
    trait(g, debut, fin, m.pointeur);

    g.setColour(couleur == Accent ? couleurArc : teinte(p.texte));
    g.setFont(chasse(m.tailleValeur, true));
    g.drawText(
        texteValeur ? texteValeur(curseur.getValue()) : juce::String(),
        juce::Rectangle<float>(0, m.centreValeur - m.hauteurValeur * 0.5f, W, m.hauteurValeur),
        juce::Justification::centred, true);

    if (aide.isNotEmpty())
    {
        g.setColour(teinte(p.texteDiscret));
        g.setFont(police(m.tailleAide, false));
        g.drawText(aide, juce::Rectangle<float>(-10.0f, m.hautAide, W + 20.0f, 14.0f),
                   juce::Justification::centred, true);
    }
}
