#include "OutilsEditeur.h"

#include <cmath>
#include <numbers>

namespace essai
{

juce::MouseEvent souris(juce::Component& cible, juce::Point<float> position,
                        juce::ModifierKeys touches, int clics,
                        std::optional<juce::Point<float>> depart)
{
    const auto t = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, touches,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &cible,
                            &cible, t, depart.value_or(position), t, clics, depart.has_value());
}

juce::Component& sousLaSouris(juce::Component& fenetre, juce::Point<int> point)
{
    // A hidden component receives no clicks: show the window as the host would.
    fenetre.setVisible(true);
    auto* c = fenetre.getComponentAt(point);
    return c != nullptr ? *c : fenetre;
}

namespace
{
juce::Point<float> local(juce::Component& fenetre, juce::Component& c, juce::Point<int> point)
{
    return c.getLocalPoint(&fenetre, point).toFloat();
}
} // namespace

void clic(juce::Component& fenetre, juce::Point<int> point, juce::ModifierKeys touches)
{
    auto& c = sousLaSouris(fenetre, point);
    const auto p = local(fenetre, c, point);
    c.mouseDown(souris(c, p, touches));
    c.mouseUp(souris(c, p, touches.withoutMouseButtons(), 1, p));
}

void doubleClic(juce::Component& fenetre, juce::Point<int> point)
{
    auto& c = sousLaSouris(fenetre, point);
    const auto p = local(fenetre, c, point);
    const juce::ModifierKeys gauche(juce::ModifierKeys::leftButtonModifier);
    c.mouseDown(souris(c, p, gauche));
    c.mouseUp(souris(c, p, {}, 1, p));
    c.mouseDown(souris(c, p, gauche, 2));
    c.mouseUp(souris(c, p, {}, 2, p));
    c.mouseDoubleClick(souris(c, p, {}, 2, p));
}

void glisser(juce::Component& fenetre, juce::Point<int> point, float dy)
{
    auto& c = sousLaSouris(fenetre, point);
    const auto p = local(fenetre, c, point);
    const juce::ModifierKeys gauche(juce::ModifierKeys::leftButtonModifier);
    c.mouseDown(souris(c, p, gauche));
    // In small steps, as a real drag arrives.
    const int pas = 16;
    for (int i = 1; i <= pas; ++i)
        c.mouseDrag(souris(c, p.translated(0.0f, dy * (float)i / pas), gauche, 1, p));
    c.mouseUp(souris(c, p.translated(0.0f, dy), {}, 1, p));
}

bool attendre(const std::function<bool()>& condition, int maxMs)
{
    const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32)maxMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > fin)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

void jouer(VelmoraProcessor& p, double secondes, float amplitude, double hz)
{
    double phase = 0.0;
    jouer(p, secondes, amplitude, hz, phase);
}

void jouer(VelmoraProcessor& p, double secondes, float amplitude, double hz, double& phase)
{
    const double fs = p.getSampleRate() > 0.0 ? p.getSampleRate() : 48000.0;
    const int total = (int)std::lround(secondes * fs);
    juce::AudioBuffer<float> b(2, 512);
    juce::MidiBuffer midi;
    for (int fait = 0; fait < total; fait += 512)
    {
        const int n = std::min(512, total - fait);
        b.setSize(2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float v = amplitude * (float)std::sin(phase);
            phase += 2.0 * std::numbers::pi * hz / fs;
            b.setSample(0, i, v);
            b.setSample(1, i, v);
        }
        p.processBlock(b, midi);
    }
}

juce::File instantane(juce::Component& c, const juce::String& nom)
{
    const auto dossier = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                             .getParentDirectory()
                             .getChildFile("instantanes");
    dossier.createDirectory();
    const auto f = dossier.getChildFile(nom + ".png");
    f.deleteFile();
    const auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream flux(f);
    juce::PNGImageFormat().writeImageToStream(image, flux);
    return f;
}

} // namespace essai
