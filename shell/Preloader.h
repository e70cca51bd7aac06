#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class Button;
class EngineText;
class Qavrelin2;

// The program's first screen: loads what the first screens need, a share of the work each
// frame, with a bar and a status line; then makes the main object, hidden, and offers
// "PROCEED", which shows it and starts the intro clip.
class Preloader : public rt::Container {
public:
    static constexpr double barX = 25, barY = 440, barWidth = 830, barHeight = 12;
    static constexpr double frameBudgetMs = 25; // start-up work done per frame

    using MainFactory = std::function<std::shared_ptr<Qavrelin2>()>;
    explicit Preloader(MainFactory makeMain = {});
    ~Preloader() override;

    // The status line for a share f of the work done.
    static std::string statusText(double f);
    // Shows progress f: status line and bar filled to f of its length.
    void showProgress(double f);

    const std::shared_ptr<Qavrelin2>& main() const { return main_; }
    bool ready() const { return proceed_ != nullptr; }
    EngineText& status() { return *status_; }
    // "PROCEED": shows the main object and its intro clip.
    void proceed();
    void remove();

private:
    void frame();
    void finish();

    MainFactory makeMain_;
    std::vector<std::function<void()>> work_;
    std::size_t done_ = 0;
    std::shared_ptr<Qavrelin2> main_;
    std::shared_ptr<EngineText> status_;
    rt::ShapePtr bar_;
    std::shared_ptr<Button> proceed_;
    rt::ListenerId frameListener_ = 0;
};

} // namespace q2
