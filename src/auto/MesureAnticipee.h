#pragma once

#include <functional>
#include <future>
#include <map>

namespace saturateur
{

// Measurements of a pure function of the Drive, each computed once: a value asked for again is
// read back, and a value expected next can be started early on a second thread. Only the
// wall-clock time changes: every answer is the very value a plain call would give.
// Auto worker thread; the function must be safe to run on two threads at once.
class MesureAnticipee
{
public:
    explicit MesureAnticipee(std::function<double(double)> f) : fonction(std::move(f)) {}
    // Waits for any measurement still running: it uses the caller's passage.
    ~MesureAnticipee()
    {
        for (auto& [x, v] : valeurs)
            if (v.valid())
                v.wait();
    }

    double mesurer(double drive)
    {
        auto it = valeurs.find(drive);
        if (it != valeurs.end())
            return it->second.get();
        std::promise<double> promesse;
        auto valeur = promesse.get_future().share();
        valeurs.emplace(drive, valeur);
        try
        {
            promesse.set_value(fonction(drive));
        }
        catch (...)
        {
            promesse.set_exception(std::current_exception());
        }
        return valeur.get();
    }

    void anticiper(double drive)
    {
        if (valeurs.count(drive) == 0)
            valeurs.emplace(drive, std::async(std::launch::async, fonction, drive).share());
    }

private:
    std::function<double(double)> fonction;
    std::map<double, std::shared_future<double>> valeurs;
};

} // namespace saturateur
