#include "view/fake_window_system.h"

#include <optional>
#include <stdexcept>

namespace wzd {
namespace {

class FakeDialogView final : public DialogView {
public:
    FakeDialogView(FakeWindowSystem &windows, int templateId) : windows_(windows), templateId_(templateId) {}

    void setTitle(const std::string &title) override { note("title", ": " + title); }
    std::string text(int id) const override { return control(id).text; }
    void setText(int id, const std::string &text) override { controls[id].text = text; }
    bool checked(int id) const override { return control(id).checked; }
    void setChecked(int id, bool on) override { controls[id].checked = on; }
    void show(int id, bool visible) override { controls[id].visible = visible; }
    void enable(int id, bool on) override { controls[id].enabled = on; }
    void focus(int id) override {
        windows_.focused = id;
        note("focus", " " + std::to_string(id));
    }
    void setBold(int id) override { controls[id].bold = true; }
    void setItems(int id, const std::vector<ListItem> &items) override {
        controls[id].items = items;
        controls[id].selected = -1;
        controls[id].text.clear();
    }
    bool selectText(int id, const std::string &text) override {
        FakeControl &list = controls[id];
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            if (list.items[i].text == text) {
                list.selected = static_cast<int>(i);
                list.text = text;
                return true;
            }
        }
        return false;
    }
    int selectedData(int id) const override {
        const FakeControl list = control(id);
        return list.selected < 0 ? -1 : list.items[static_cast<std::size_t>(list.selected)].data;
    }

    void startTimer(int timerId, int milliseconds) override {
        running_.insert(timerId);
        note("timer", " " + std::to_string(timerId) + " start " + std::to_string(milliseconds));
    }
    void stopTimer(int timerId) override {
        running_.erase(timerId);
        note("timer", " " + std::to_string(timerId) + " stop");
    }
    void postTimer(int timerId) override { posted.push_back(timerId); }
    void end(int result) override {
        if (!ended) ended = result;
    }
    WindowSystem &windows() override { return windows_; }

    bool timerRunning(int timerId) const { return running_.count(timerId) != 0; }

    std::map<int, FakeControl> controls;
    std::deque<int> posted;
    std::optional<int> ended;

private:
    FakeControl control(int id) const {
        const auto it = controls.find(id);
        return it != controls.end() ? it->second : FakeControl{};
    }
    void note(const char *what, const std::string &rest) {
        windows_.trace.push_back(std::string(what) + " " + std::to_string(templateId_) + rest);
    }

    FakeWindowSystem &windows_;
    int templateId_;
    std::set<int> running_;
};

void deliver(Page &page, FakeDialogView &view, const FakeEvent &event) {
    switch (event.kind) {
    case FakeEvent::Kind::Command: page.onCommand(view, event.id); break;
    case FakeEvent::Kind::Click:
        view.setChecked(event.id, true);
        page.onCommand(view, event.id);
        break;
    case FakeEvent::Kind::Change:
        view.setText(event.id, event.text);
        page.onChange(view, event.id);
        break;
    case FakeEvent::Kind::Select:
        if (!view.selectText(event.id, event.text))
            throw std::logic_error("list " + std::to_string(event.id) + " holds no item " + event.text);
        page.onChange(view, event.id);
        break;
    case FakeEvent::Kind::Timer:
        if (!view.timerRunning(event.id))
            throw std::logic_error("timer " + std::to_string(event.id) + " is not running");
        page.onTimer(view, event.id);
        break;
    case FakeEvent::Kind::Input: page.onInput(view); break;
    case FakeEvent::Kind::Close: page.onClose(view); break;
    case FakeEvent::Kind::Escape: page.onEscape(view); break;
    }
}

}  // namespace

int FakeWindowSystem::runModal(Page &page) {
    const int id = page.templateId();
    const std::string name = std::to_string(id);
    if (missingTemplates.count(id)) {
        trace.push_back("not created " + name);
        return kNotCreated;
    }
    trace.push_back("open " + name);
    FakeDialogView view(*this, id);
    page.onInit(view);
    while (!view.ended) {
        if (!view.posted.empty()) {
            const int timerId = view.posted.front();
            view.posted.pop_front();
            page.onTimer(view, timerId);
            continue;
        }
        if (events.empty()) throw std::logic_error("dialog " + name + " is open and no event is left");
        const FakeEvent event = events.front();
        if (event.templateId != id)
            throw std::logic_error("event for dialog " + std::to_string(event.templateId) + " while " + name +
                                   " is open");
        events.pop_front();
        deliver(page, view, event);
    }
    lastControls[id] = view.controls;
    trace.push_back("end " + name + " -> " + std::to_string(*view.ended));
    return *view.ended;
}

Answer FakeWindowSystem::message(const std::string &text, const std::string &caption, Buttons buttons) {
    trace.push_back(std::string("message ") + (buttons == Buttons::Ok ? "Ok" : "YesNo") + ": " + caption + ": " +
                    text);
    if (answers.empty()) throw std::logic_error("message box with no answer left: " + text);
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace wzd
