// `cmake --install` into a prefix of its own, as a packager or a user installing for everyone
// does: each part lands in the folder its hosts and users look in, and an LV2 host told about
// the prefix's folder loads the bundle from there.
#include "BundleLv2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct Prefixe
{
    fs::path chemin;
    Prefixe()
    {
        std::string modele = (fs::temp_directory_path() / "velmora-prefixe-XXXXXX").string();
        chemin = mkdtemp(modele.data());
    }
    ~Prefixe() { fs::remove_all(chemin); }
};

TEST(Installation, DansUnPrefixeLesHotesTrouventChaquePartie)
{
    const Prefixe prefixe;
    const auto p = prefixe.chemin;
    const auto commande = std::string("'") + VELMORA_CMAKE + "' --install '" + VELMORA_ARBRE +
                          "' --prefix '" + p.string() + "' > '" + (p / "journal.txt").string() +
                          "' 2>&1";
    ASSERT_EQ(std::system(commande.c_str()), 0) << commande;

    // The formats' own folders under the prefix, the programs, the manual page.
    for (const char* partie : {"lib/lv2/Velmora.lv2/manifest.ttl", "lib/lv2/Velmora.lv2/dsp.ttl",
                               "lib/lv2/Velmora.lv2/libVelmora.so",
                               "lib/vst3/Velmora.vst3/Contents/x86_64-linux/Velmora.so",
                               "bin/Velmora", "bin/velmora", "share/man/man1/velmora.1"})
        EXPECT_TRUE(fs::is_regular_file(p / partie)) << partie;
    // The manual page reads without a complaint from the formatter man uses.
    if (std::system("command -v groff > /dev/null") == 0)
    {
        const auto page = p / "share/man/man1/velmora.1";
        const auto verifier = "groff -man -ww -z '" + page.string() + "' 2>&1";
        std::string plaintes;
        if (FILE* f = popen(verifier.c_str(), "r"))
        {
            char tampon[1024];
            for (size_t n; (n = fread(tampon, 1, sizeof tampon, f)) > 0;)
                plaintes.append(tampon, n);
            EXPECT_EQ(pclose(f), 0);
        }
        EXPECT_EQ(plaintes, "");
    }
    const auto cli = p / "bin/velmora";
    EXPECT_NE(fs::status(cli).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(std::system(("'" + cli.string() + "' info > /dev/null").c_str()), 0);

    // A host searching the prefix's LV2 folder, as LV2_PATH tells lilv to, finds the plug-in
    // and loads its code from there.
    const char* ancien = std::getenv("LV2_PATH");
    const std::string ancienChemin = ancien != nullptr ? ancien : "";
    setenv("LV2_PATH", (p / "lib/lv2").c_str(), 1);
    LilvWorld* monde = lilv_world_new();
    lilv_world_load_all(monde);
    if (ancien != nullptr)
        setenv("LV2_PATH", ancienChemin.c_str(), 1);
    else
        unsetenv("LV2_PATH");
    LilvNode* uri = lilv_new_uri(monde, essai::URI_VELMORA);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(monde), uri);
    ASSERT_NE(plugin, nullptr);
    char* bibliotheque =
        lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    EXPECT_EQ(fs::path(bibliotheque), p / "lib/lv2/Velmora.lv2/libVelmora.so");
    EXPECT_TRUE(lilv_plugin_verify(plugin));
    lilv_free(bibliotheque);
    lilv_node_free(uri);
    lilv_world_free(monde);
}

} // namespace
