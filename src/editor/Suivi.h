#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tolvren::theme
{

// Follows the desktop's dark-mode setting and calls back with the new state when it changes.
// Registers itself at construction, unregisters on destruction. Message thread.
class Suivi : public juce::DarkModeSettingListener
{
public:
    explicit Suivi(std::function<void(bool)> rappel);
    ~Suivi() override;

    void darkModeSettingChanged() override;

    std::function<void(bool)> rappel;
    bool sombre;

    JUCE_DECLARE_NON_COPYABLE(Suivi)
};

} // namespace tolvren::theme
