// Velmora's cost as a host meets it, beside a plain saturator: a small LV2 host (lilv) loads
// the built Velmora bundle and Calf's Saturator (no oversampling) and times both on the same
// pink noise in 256-frame blocks. Configurations alternate within each round, so that a busy
// machine slows them alike and the ratios hold; a pass-through (the host's own copy) is timed
// too and taken off every figure. CPU time is the host thread's (user + system).
//
// Velmora runs each style at the Drive that gives -20 dB THD on a -6 dBFS 1 kHz sine, its other
// settings at their defaults (auto gain on), set through patch:Set messages as a host does: the
// framework exposes the parameters as patch properties on the control atom port.
//
// With --avant BUNDLE, a second Velmora build (another bundle of the same URI, say the one
// before a change) is timed in the same rounds, and its figures are printed beside the first's.
//
// Usage: velmora_bench_hote_lv2 [--secondes S] [--tours N] [--velmora BUNDLE] [--avant BUNDLE]
//                               [--pair URI] [--seul NAME] (time only the configurations named
//                               so, e.g. "Tape 48k", for a profiler)
#include "DriveDeReference.h"
#include "engine/Styles.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int BLOC = 256;
constexpr const char* URI_VELMORA = "https://tolvren.com/plugins/velmora";
constexpr size_t TAILLE_ATOMES = 65536;

// urid:map and urid:unmap; the plug-ins may call them from their own threads.
struct Urids
{
    std::mutex verrou;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> noms{""};

    LV2_URID id(const char* uri)
    {
        const std::lock_guard<std::mutex> garde(verrou);
        auto [it, nouveau] = ids.emplace(uri, static_cast<LV2_URID>(noms.size()));
        if (nouveau)
            noms.emplace_back(uri);
        return it->second;
    }
    const char* nom(LV2_URID u)
    {
        const std::lock_guard<std::mutex> garde(verrou);
        return u < noms.size() ? noms[u].c_str() : nullptr;
    }

    LV2_URID_Map carte{this, [](LV2_URID_Map_Handle h, const char* uri)
                       { return static_cast<Urids*>(h)->id(uri); }};
    LV2_URID_Unmap inverse{this, [](LV2_URID_Unmap_Handle h, LV2_URID u)
                           { return static_cast<Urids*>(h)->nom(u); }};
};

double tempsCpuFil()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Pink noise (Paul Kellet's refined filter on white noise, fixed seed), both channels
// independent, scaled to -18 dBFS RMS.
std::vector<std::vector<float>> bruitRose(size_t n, double fs)
{
    std::vector<std::vector<float>> canaux(2, std::vector<float>(n));
    std::mt19937 alea(static_cast<unsigned>(fs));
    std::normal_distribution<double> blanc(0.0, 1.0);
    for (auto& c : canaux)
    {
        double b[7] = {};
        double somme = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double w = blanc(alea);
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            const double v = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
            b[6] = w * 0.115926;
            c[i] = static_cast<float>(v);
            somme += v * v;
        }
        const double gain =
            std::pow(10.0, -18.0 / 20.0) / std::sqrt(somme / static_cast<double>(n));
        for (float& v : c)
            v = static_cast<float>(v * gain);
    }
    return canaux;
}

// One loaded plug-in instance, its ports connected to the host's buffers.
class Instance
{
public:
    Instance(LilvWorld* monde, const LilvPlugin* greffon, double fs, Urids& tables) : urids(tables)
    {
        const int32_t bloc = BLOC;
        const LV2_URID entier = urids.id(LV2_ATOM__Int);
        options[0] = {LV2_OPTIONS_INSTANCE, 0,      urids.id(LV2_BUF_SIZE__maxBlockLength),
                      sizeof(int32_t),      entier, &blocMax};
        options[1] = {LV2_OPTIONS_INSTANCE, 0,      urids.id(LV2_BUF_SIZE__minBlockLength),
                      sizeof(int32_t),      entier, &blocMin};
        options[2] = {LV2_OPTIONS_INSTANCE, 0,      urids.id(LV2_BUF_SIZE__nominalBlockLength),
                      sizeof(int32_t),      entier, &blocMax};
        options[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        blocMax = bloc;
        const LV2_Feature* fonctions[] = {&fCarte, &fInverse, &fOptions, &fBorne, nullptr};
        instance = lilv_plugin_instantiate(greffon, fs, fonctions);
        if (instance == nullptr)
            return;

        LilvNode* audio = lilv_new_uri(monde, LV2_CORE__AudioPort);
        LilvNode* controle = lilv_new_uri(monde, LV2_CORE__ControlPort);
        LilvNode* atome = lilv_new_uri(monde, LV2_ATOM__AtomPort);
        LilvNode* entree = lilv_new_uri(monde, LV2_CORE__InputPort);
        const uint32_t nb = lilv_plugin_get_num_ports(greffon);
        controles.assign(nb, 0.0f);
        std::vector<float> minimums(nb), maximums(nb), defauts(nb);
        lilv_plugin_get_port_ranges_float(greffon, minimums.data(), maximums.data(),
                                          defauts.data());
        for (uint32_t i = 0; i < nb; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(greffon, i);
            const bool estEntree = lilv_port_is_a(greffon, port, entree);
            if (lilv_port_is_a(greffon, port, audio))
            {
                tampons.emplace_back(BLOC, 0.0f);
                (estEntree ? entrees : sorties).push_back(i);
            }
            else if (lilv_port_is_a(greffon, port, controle))
            {
                if (std::strcmp(lilv_node_as_string(lilv_port_get_symbol(greffon, port)),
                                "latency") == 0)
                    portLatence = static_cast<int>(i);
                controles[i] = std::isnan(defauts[i]) ? 0.0f : defauts[i];
                lilv_instance_connect_port(instance, i, &controles[i]);
            }
            else if (lilv_port_is_a(greffon, port, atome))
            {
                auto& t = estEntree ? atomesEntree : atomesSortie;
                t.assign(TAILLE_ATOMES / sizeof(uint64_t), 0);
                lilv_instance_connect_port(instance, i, t.data());
            }
            else
                lilv_instance_connect_port(instance, i, nullptr);
        }
        for (LilvNode* n : {audio, controle, atome, entree})
            lilv_node_free(n);
        lilv_instance_activate(instance);
        viderSequences();
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    bool valide() const
    {
        return instance != nullptr && entrees.size() >= 2 && sorties.size() >= 2;
    }

    // One patch:Set per parameter, in the next block's input sequence.
    void regler(const std::vector<std::pair<std::string, float>>& valeurs)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &urids.carte);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(atomesEntree.data()),
                                  TAILLE_ATOMES);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        for (const auto& [id, v] : valeurs)
        {
            const std::string uri = std::string(URI_VELMORA) + ":" + id;
            LV2_Atom_Forge_Frame objet;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &objet, 0, urids.id(LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, urids.id(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, urids.id(uri.c_str()));
            lv2_atom_forge_key(&forge, urids.id(LV2_PATCH__value));
            lv2_atom_forge_float(&forge, v);
            lv2_atom_forge_pop(&forge, &objet);
        }
        lv2_atom_forge_pop(&forge, &sequence);
        sequenceARemplir = true;
    }

    // Runs n samples from the two source channels (starting at debut) through the plug-in, a
    // block at a time; the left output is appended to `recu` when given.
    void traiter(const std::vector<std::vector<float>>& source, size_t debut, size_t n,
                 std::vector<float>* recu = nullptr)
    {
        for (size_t fait = 0; fait < n; fait += BLOC)
        {
            const uint32_t m = static_cast<uint32_t>(std::min<size_t>(BLOC, n - fait));
            for (size_t c = 0; c < 2; ++c)
                std::memcpy(tampons[c].data(), source[c].data() + debut + fait, m * sizeof(float));
            connecterAudio();
            if (!sequenceARemplir)
                viderSequences();
            else
                viderSortie();
            sequenceARemplir = false;
            lilv_instance_run(instance, m);
            if (recu != nullptr)
                recu->insert(recu->end(), tampons[2].begin(), tampons[2].begin() + m);
        }
    }

    // The latency the plug-in reports on its control output, 0 without one.
    int latence() const
    {
        return portLatence < 0 ? 0 : static_cast<int>(controles[static_cast<size_t>(portLatence)]);
    }

private:
    void connecterAudio()
    {
        // Connected before each run: a host may move its buffers between blocks.
        for (size_t i = 0; i < 2; ++i)
        {
            lilv_instance_connect_port(instance, entrees[i], tampons[i].data());
            lilv_instance_connect_port(instance, sorties[i], tampons[2 + i].data());
        }
    }

    void viderSortie()
    {
        if (atomesSortie.empty())
            return;
        auto* s = reinterpret_cast<LV2_Atom_Sequence*>(atomesSortie.data());
        s->atom.size = TAILLE_ATOMES - sizeof(LV2_Atom);
        s->atom.type = urids.id(LV2_ATOM__Chunk);
    }

    void viderSequences()
    {
        if (!atomesEntree.empty())
        {
            auto* s = reinterpret_cast<LV2_Atom_Sequence*>(atomesEntree.data());
            s->atom.size = sizeof(LV2_Atom_Sequence_Body);
            s->atom.type = urids.id(LV2_ATOM__Sequence);
            s->body.unit = 0;
            s->body.pad = 0;
        }
        viderSortie();
    }

    Urids& urids;
    int32_t blocMax = BLOC, blocMin = 1;
    LV2_Options_Option options[4];
    LV2_Feature fCarte{LV2_URID__map, &urids.carte};
    LV2_Feature fInverse{LV2_URID__unmap, &urids.inverse};
    LV2_Feature fOptions{LV2_OPTIONS__options, options};
    LV2_Feature fBorne{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LilvInstance* instance = nullptr;
    std::vector<uint32_t> entrees, sorties;
    std::vector<std::vector<float>> tampons; // inputs then outputs
    std::vector<float> controles;
    std::vector<uint64_t> atomesEntree, atomesSortie;
    bool sequenceARemplir = false;
    int portLatence = -1;
};

// The host's side alone: the same copies into and out of the port buffers, no plug-in.
void passeTout(const std::vector<std::vector<float>>& source, size_t n)
{
    static float entree[2][BLOC], sortie[2][BLOC];
    for (size_t fait = 0; fait < n; fait += BLOC)
    {
        const size_t m = std::min<size_t>(BLOC, n - fait);
        for (size_t c = 0; c < 2; ++c)
        {
            std::memcpy(entree[c], source[c].data() + fait, m * sizeof(float));
            std::memcpy(sortie[c], entree[c], m * sizeof(float));
        }
        asm volatile("" : : "r"(sortie[0]), "r"(sortie[1]) : "memory");
    }
}

struct Config
{
    std::string nom;
    double fs;
    int style;          // -1: the peer, -2: pass-through
    bool avant = false; // the build given by --avant
    std::unique_ptr<Instance> instance;
    double cpu = 0.0;          // summed over rounds
    std::vector<double> tours; // per round
};

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    double secondes = 20.0;
    int nbTours = 3;
    std::string bundle = VELMORA_BUNDLE_LV2, bundleAvant;
    std::string pair = "http://calf.sourceforge.net/plugins/Saturator";
    std::string seul;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string o = argv[i];
        if (o == "--secondes")
            secondes = std::atof(argv[i + 1]);
        else if (o == "--tours")
            nbTours = std::max(1, std::atoi(argv[i + 1]));
        else if (o == "--velmora")
            bundle = argv[i + 1];
        else if (o == "--avant")
            bundleAvant = argv[i + 1];
        else if (o == "--pair")
            pair = argv[i + 1];
        else if (o == "--seul")
            seul = argv[i + 1];
        else
        {
            std::fprintf(stderr, "unknown option %s\n", o.c_str());
            return 2;
        }
    }

    // Only the bundle under test and the system's plug-ins: a Velmora installed under the
    // user's folder, or another build beside the bundle, must not take its place.
    const std::filesystem::path dossierBundle = std::filesystem::absolute(bundle) / "";
    LilvWorld* monde = lilv_world_new();
    LilvNode* optionChemin =
        lilv_new_string(monde, "/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2:/usr/local/lib/lv2");
    lilv_world_set_option(monde, LILV_OPTION_LV2_PATH, optionChemin);
    lilv_node_free(optionChemin);
    lilv_world_load_all(monde);
    LilvNode* uriBundle = lilv_new_file_uri(monde, nullptr, dossierBundle.c_str());
    lilv_world_load_bundle(monde, uriBundle);
    const LilvPlugins* greffons = lilv_world_get_all_plugins(monde);
    auto trouver = [&](const std::string& uri) -> const LilvPlugin*
    {
        LilvNode* n = lilv_new_uri(monde, uri.c_str());
        const LilvPlugin* p = lilv_plugins_get_by_uri(greffons, n);
        lilv_node_free(n);
        return p;
    };
    const LilvPlugin* velmora = trouver(URI_VELMORA);
    const LilvPlugin* peer = trouver(pair);
    if (velmora == nullptr || peer == nullptr)
    {
        std::fprintf(stderr, "cannot find %s\n",
                     velmora == nullptr ? bundle.c_str() : pair.c_str());
        return 1;
    }
    // The Velmora timed must be the one asked for, not one of the same URI found elsewhere.
    if (!lilv_node_equals(lilv_plugin_get_bundle_uri(velmora), uriBundle))
    {
        std::fprintf(stderr, "another Velmora bundle (%s) stands in for %s\n",
                     lilv_node_as_uri(lilv_plugin_get_bundle_uri(velmora)), dossierBundle.c_str());
        return 1;
    }
    lilv_node_free(uriBundle);
    {
        LilvNode* lib = lilv_node_duplicate(lilv_plugin_get_library_uri(velmora));
        char* fichier = lilv_file_uri_parse(lilv_node_as_uri(lib), nullptr);
        std::printf("Velmora: %s\n", fichier);
        lilv_free(fichier);
        lilv_node_free(lib);
    }

    // The build compared with: a world of its own, holding that bundle alone (one world cannot
    // hold two plug-ins of one URI).
    LilvWorld* mondeAvant = nullptr;
    const LilvPlugin* velmoraAvant = nullptr;
    if (!bundleAvant.empty())
    {
        const std::filesystem::path dossier = std::filesystem::absolute(bundleAvant) / "";
        mondeAvant = lilv_world_new();
        LilvNode* uri = lilv_new_file_uri(mondeAvant, nullptr, dossier.c_str());
        lilv_world_load_bundle(mondeAvant, uri);
        lilv_node_free(uri);
        LilvNode* n = lilv_new_uri(mondeAvant, URI_VELMORA);
        velmoraAvant = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mondeAvant), n);
        lilv_node_free(n);
        if (velmoraAvant == nullptr)
        {
            std::fprintf(stderr, "cannot find %s\n", bundleAvant.c_str());
            return 1;
        }
        std::printf("compared with: %s\n", dossier.c_str());
    }

    std::printf("reference drives (-20 dB THD on a -6 dBFS 1 kHz sine):");
    double drives[saturateur::NB_STYLES];
    for (int s = 0; s < saturateur::NB_STYLES; ++s)
    {
        double thd = 0.0;
        drives[s] = reference::driveA20dB(s, thd);
        std::printf(" %s %.1f%s", saturateur::NOMS_STYLES[s], drives[s],
                    s + 1 < saturateur::NB_STYLES ? "," : "\n");
    }

    Urids urids;
    std::vector<Config> configs;
    std::map<double, std::vector<std::vector<float>>> sources;
    for (double fs : {48000.0, 96000.0, 192000.0})
    {
        sources[fs] = bruitRose(static_cast<size_t>(secondes * fs), fs);
        const std::string k = " " + std::to_string(static_cast<int>(fs / 1000)) + "k";
        configs.push_back({"pass-through" + k, fs, -2, false, nullptr, 0.0, {}});
        configs.push_back({"peer" + k,
                           fs,
                           -1,
                           false,
                           std::make_unique<Instance>(monde, peer, fs, urids),
                           0.0,
                           {}});
        for (bool avant : {false, true})
            for (int s = 0; s < saturateur::NB_STYLES && (!avant || velmoraAvant != nullptr); ++s)
            {
                auto inst = std::make_unique<Instance>(avant ? mondeAvant : monde,
                                                       avant ? velmoraAvant : velmora, fs, urids);
                inst->regler({{"style", static_cast<float>(s)},
                              {"drive", static_cast<float>(drives[s])},
                              {"ton", 0.0f},
                              {"caractere", 0.0f},
                              {"coupeBas", 10.0f},
                              {"mix", 100.0f},
                              {"sortie", 0.0f},
                              {"autoGain", 1.0f}});
                configs.push_back(
                    {std::string(saturateur::NOMS_STYLES[s]) + k + (avant ? " before" : ""),
                     fs,
                     s,
                     avant,
                     std::move(inst),
                     0.0,
                     {}});
            }
    }
    for (const Config& c : configs)
        if (c.style != -2 && !c.instance->valide())
        {
            std::fprintf(stderr, "cannot instantiate %s\n", c.nom.c_str());
            return 1;
        }

    // Settle every instance (settings applied, filters and smoothing settled) and check that
    // the settings took: the residual against the input delayed by the reported latency
    // differs from style to style (and is far from -inf).
    std::printf("settling; residual of the left output against the delayed input:\n");
    for (Config& c : configs)
    {
        if (c.style == -2)
            continue;
        const auto& src = sources[c.fs];
        const size_t n = static_cast<size_t>(c.fs); // one second
        std::vector<float> y;
        c.instance->traiter(src, 0, n, &y);
        const size_t l = static_cast<size_t>(c.instance->latence());
        double e = 0.0, d = 0.0;
        for (size_t i = n / 2; i < n; ++i)
        {
            const double x = src[0][i - l];
            e += (y[i] - x) * (y[i] - x);
            d += x * x;
        }
        std::printf("  %-18s latency %3zu, residual %6.1f dB\n", c.nom.c_str(), l,
                    10.0 * std::log10(e / d + 1e-30));
    }

    std::printf("timing: %.0f s of stereo pink noise per configuration, %d interleaved rounds\n",
                secondes, nbTours);
    std::mt19937 melange(7);
    std::vector<size_t> ordre(configs.size());
    for (size_t i = 0; i < ordre.size(); ++i)
        ordre[i] = i;
    for (int t = 0; t < nbTours; ++t)
    {
        std::shuffle(ordre.begin(), ordre.end(), melange);
        for (size_t i : ordre)
        {
            Config& c = configs[i];
            if (!seul.empty() && c.nom.find(seul) == std::string::npos)
                continue;
            const auto& src = sources[c.fs];
            const size_t n = src[0].size();
            const double debut = tempsCpuFil();
            if (c.style == -2)
                passeTout(src, n);
            else
                c.instance->traiter(src, 0, n);
            const double cpu = tempsCpuFil() - debut;
            c.cpu += cpu;
            c.tours.push_back(cpu);
        }
    }

    // Net CPU per second of audio: each configuration minus the pass-through at its rate.
    auto net = [&](const Config& c)
    {
        for (const Config& p : configs)
            if (p.style == -2 && p.fs == c.fs)
                return (c.cpu - p.cpu) / (nbTours * secondes);
        return 0.0;
    };
    auto trouverConfig = [&](int style, double fs, bool avant) -> const Config&
    {
        for (const Config& c : configs)
            if (c.style == style && c.fs == fs && c.avant == avant)
                return c;
        return configs.front();
    };
    const double peer48 = net(trouverConfig(-1, 48000.0, false));
    std::printf("\n%-16s %12s %14s %12s %12s%s\n", "", "realtime x", "cost / peer 48k", "96k / 48k",
                "192k / 48k", velmoraAvant != nullptr ? "   cost / before: 48k    96k   192k" : "");
    for (int s = -1; s < saturateur::NB_STYLES; ++s)
        for (bool avant : {false, true})
        {
            if (avant && (s < 0 || velmoraAvant == nullptr))
                continue;
            const double c48 = net(trouverConfig(s, 48000.0, avant));
            const double c96 = net(trouverConfig(s, 96000.0, avant));
            const double c192 = net(trouverConfig(s, 192000.0, avant));
            const std::string nom =
                s < 0 ? "Calf Saturator"
                      : std::string(saturateur::NOMS_STYLES[s]) + (avant ? " before" : "");
            std::printf("%-16s %12.1f %14.2f %12.2f %12.2f", nom.c_str(), 1.0 / c48, c48 / peer48,
                        c96 / c48, c192 / c48);
            if (s >= 0 && !avant && velmoraAvant != nullptr)
                std::printf(" %20.3f %6.3f %6.3f", c48 / net(trouverConfig(s, 48000.0, true)),
                            c96 / net(trouverConfig(s, 96000.0, true)),
                            c192 / net(trouverConfig(s, 192000.0, true)));
            std::printf("\n");
        }
    std::printf("\nper round (CPU seconds, median; spread max/min):\n");
    for (const Config& c : configs)
    {
        if (c.tours.empty())
            continue;
        const auto [mini, maxi] = std::minmax_element(c.tours.begin(), c.tours.end());
        std::printf("  %-18s %8.3f  %5.2f\n", c.nom.c_str(), mediane(c.tours),
                    *mini > 0.0 ? *maxi / *mini : 0.0);
    }
    for (Config& c : configs)
        c.instance.reset();
    lilv_world_free(monde);
    if (mondeAvant != nullptr)
        lilv_world_free(mondeAvant);
    return 0;
}
