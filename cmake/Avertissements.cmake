# The warnings our plain C++ targets build with; the JUCE-side code gets the framework's
# recommended set, which includes these.
add_library(velmora_avertissements INTERFACE)
target_compile_options(velmora_avertissements INTERFACE -Wall -Wextra -Wshadow)
