// Renders the window's background picture: a dark green oscilloscope screen with a faint grid
// and three superimposed sine waves, each clipped harder than the previous one.
//
// Usage: velmora-decor <picture.jpg>
// Writes the JPEG, committed under assets/ (the build embeds it). Run once. Deterministic:
// fixed noise seed, no fonts.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <numbers>

namespace
{

constexpr int LARGEUR = 2040;
constexpr int HAUTEUR = 1280;
constexpr float QUALITE_JPEG = 0.72f;

void dessinerFond(juce::Graphics& g)
{
    const auto zone = juce::Rectangle<float>(0, 0, LARGEUR, HAUTEUR);
    juce::ColourGradient lueur(juce::Colour(0xff0d2418), zone.getCentre(), juce::Colour(0xff020604),
                               {0.0f, 0.0f}, true);
    lueur.addColour(0.55, juce::Colour(0xff07150e));
    g.setGradientFill(lueur);
    g.fillRect(zone);
}

// Oscilloscope graticule: ten by six-and-a-bit divisions, minor ticks on the two centre axes.
void dessinerGrille(juce::Graphics& g)
{
    const float pas = 170.0f;
    const float cx = LARGEUR * 0.5f, cy = HAUTEUR * 0.5f;
    g.setColour(juce::Colour(0x123cf07a));
    for (float x = std::fmod(cx, pas); x < LARGEUR; x += pas)
        g.fillRect(x - 0.75f, 0.0f, 1.5f, (float)HAUTEUR);
    for (float y = std::fmod(cy, pas); y < HAUTEUR; y += pas)
        g.fillRect(0.0f, y - 0.75f, (float)LARGEUR, 1.5f);

    g.setColour(juce::Colour(0x1c3cf07a));
    g.fillRect(cx - 1.0f, 0.0f, 2.0f, (float)HAUTEUR);
    g.fillRect(0.0f, cy - 1.0f, (float)LARGEUR, 2.0f);
    for (float d = pas / 5.0f; d < LARGEUR; d += pas / 5.0f)
    {
        for (float s : {-1.0f, 1.0f})
        {
            g.fillRect(cx + s * d - 0.75f, cy - 7.0f, 1.5f, 14.0f);
            g.fillRect(cx - 7.0f, cy + s * d - 0.75f, 14.0f, 1.5f);
        }
    }
}

// A sine pushed into tanh by `pousse` and rescaled so every wave keeps the same peak height.
juce::Path onde(double pousse, float amplitude)
{
    juce::Path p;
    const double periodes = 2.0;
    const double norme = std::tanh(pousse);
    for (int x = -8; x <= LARGEUR + 8; x += 2)
    {
        const double phase = 2.0 * std::numbers::pi * periodes * x / LARGEUR;
        const double y = std::tanh(pousse * std::sin(phase)) / norme;
        const float py = HAUTEUR * 0.5f - amplitude * (float)y;
        if (x == -8)
            p.startNewSubPath((float)x, py);
        else
            p.lineTo((float)x, py);
    }
    return p;
}

void dessinerOndes(juce::Graphics& g)
{
    struct Trace
    {
        double pousse;
        float amplitude;
        juce::uint32 couleur;
    };
    // Soft, then driven, then nearly square: the three looks of a saturator.
    const Trace traces[] = {
        {0.6, 330.0f, 0xff17c45a},
        {2.2, 390.0f, 0xff3cf07a},
        {9.0, 450.0f, 0xffb4ffcc},
    };
    for (const auto& t : traces)
    {
        const auto chemin = onde(t.pousse, t.amplitude);
        const auto c = juce::Colour(t.couleur);
        const juce::PathStrokeType bout(1.0f, juce::PathStrokeType::curved,
                                        juce::PathStrokeType::rounded);
        for (auto [epaisseur, alpha] : {std::pair{34.0f, 0.035f}, std::pair{16.0f, 0.07f},
                                        std::pair{7.0f, 0.16f}, std::pair{2.6f, 0.55f}})
        {
            g.setColour(c.withAlpha(alpha));
            g.strokePath(chemin,
                         juce::PathStrokeType(epaisseur, bout.getJointStyle(), bout.getEndStyle()));
        }
    }
}

void dessinerVignette(juce::Graphics& g)
{
    const auto zone = juce::Rectangle<float>(0, 0, LARGEUR, HAUTEUR);
    juce::ColourGradient v(juce::Colours::transparentBlack, zone.getCentre(),
                           juce::Colour(0xb0000000), {0.0f, 0.0f}, true);
    v.addColour(0.6, juce::Colour(0x20000000));
    g.setGradientFill(v);
    g.fillRect(zone);
}

// Fine phosphor grain; it also keeps large flat areas from banding once compressed.
void ajouterGrain(juce::Image& image)
{
    juce::Random alea(0x56454c4dLL);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < HAUTEUR; ++y)
        for (int x = 0; x < LARGEUR; ++x)
        {
            const auto c = pixels.getPixelColour(x, y);
            const int bruit = alea.nextInt(7) - 3;
            auto canal = [bruit](juce::uint8 v)
            { return (juce::uint8)juce::jlimit(0, 255, (int)v + bruit); };
            pixels.setPixelColour(
                x, y, juce::Colour(canal(c.getRed()), canal(c.getGreen()), canal(c.getBlue())));
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velmora-decor <picture.jpg>\n";
        return 2;
    }
    juce::Image image(juce::Image::RGB, LARGEUR, HAUTEUR, true);
    {
        juce::Graphics g(image);
        dessinerFond(g);
        dessinerGrille(g);
        dessinerOndes(g);
        dessinerVignette(g);
    }
    ajouterGrain(image);

    juce::MemoryOutputStream flux;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(QUALITE_JPEG);
    if (!jpeg.writeImageToStream(image, flux))
        return 1;
    const auto octets = flux.getMemoryBlock();

    const juce::File fichierJpeg(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!fichierJpeg.replaceWithData(octets.getData(), octets.getSize()))
        return 1;
    std::cout << fichierJpeg.getFullPathName() << ": " << octets.getSize() << " bytes\n";
    return 0;
}
