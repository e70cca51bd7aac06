#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/display/Container.h"

namespace rt {
struct Event;
}

namespace q2 {

class EngineText;

// A widget callback that is given the control. A callable that takes no argument is
// accepted too and simply called without it.
template <class Control>
class ControlFunction {
public:
    ControlFunction() = default;
    ControlFunction(std::nullptr_t) {}
    template <class F>
    requires(!std::same_as<F, ControlFunction> && std::invocable<F&, Control&>) ControlFunction(F f) {
        if (isSet(f)) fn_ = std::move(f);
    }
    template <class F>
    requires(!std::same_as<F, ControlFunction> && !std::invocable<F&, Control&> && std::invocable<F&>)
        ControlFunction(F f) {
        if (isSet(f)) fn_ = [g = std::move(f)](Control&) mutable { g(); };
    }

    explicit operator bool() const { return bool(fn_); }
    // Runs a copy, so the callback may replace or clear this field while it runs.
    void operator()(Control& control) const {
        if (!fn_) return;
        auto run = fn_;
        run(control);
    }

private:
    // An empty std::function or a null function pointer counts as no callback.
    template <class F>
    static bool isSet(F& f) {
        if constexpr (std::is_constructible_v<bool, F&>) return static_cast<bool>(f);
        else return true;
    }
    std::function<void(Control&)> fn_;
};

// A label given to a button: a text (it becomes an EngineText) or a display object.
struct ButtonLabel {
    std::string text;
    rt::DisplayObjectPtr object;
    bool isText = false;

    ButtonLabel() = default;
    ButtonLabel(std::nullptr_t) {}
    ButtonLabel(const char* t) : text(t), isText(true) {}
    ButtonLabel(std::string t) : text(std::move(t)), isText(true) {}
    template <class T>
    ButtonLabel(std::shared_ptr<T> o) : object(std::move(o)) {}
    bool empty() const { return !isText && !object; }
};

// The push button: a released and a pressed picture chosen by style (1 to 10), an
// optional label in the style's label box, the click sound and its callbacks.
class Button : public rt::Container {
public:
    using Function = ControlFunction<Button>;

    // The label box of a style: colour, font size and the box inside the button.
    struct LabelBox {
        unsigned colour;
        double size, x, y, width, height;
    };
    // nullptr for styles without a label box.
    static const LabelBox* labelBox(int style);

    Button(int style, Function clickFunction = {}, ButtonLabel label = {}, rt::DisplayObjectPtr pressedImage = nullptr,
           rt::DisplayObjectPtr releasedImage = nullptr, bool onClick = false);
    ~Button() override;

    rt::DisplayObjectPtr pressedImage;
    rt::DisplayObjectPtr releasedImage;
    Function clickFunction;
    Function downFunction; // every press, before a fire-on-press click
    Function outFunction; // the pointer leaves, and after every release
    // The text label; null when the label is a display object (that one is the child of
    // labelHolder).
    std::shared_ptr<EngineText> buttonText;
    // Holds the label; takes no pointer events, so the button is always the target.
    rt::ContainerPtr labelHolder;
    bool onClick = false; // fire on press

    void pressed(rt::Event* event = nullptr);
    void released(rt::Event* event = nullptr);
    void mOut(rt::Event* event = nullptr);
    void remove();

private:
    rt::ListenerId downListener_ = 0, upListener_ = 0, outListener_ = 0;
};

using ButtonPtr = std::shared_ptr<Button>;

} // namespace q2
