// An in-memory window system for tests of the page logic: no display, no
// toolkit. Dialogs are opened as the logic asks; what happens in them comes
// from a script of events, and message boxes answer from a queue. Everything
// the logic does to the windows is written to a trace of short lines:
//
//   "open 1124"                 a dialog was opened
//   "title 1124: text"          its title was set
//   "timer 1124 1 start 6000"   a timer started (or "stop")
//   "message Ok: caption: text" a message box was shown (Ok or YesNo)
//   "end 1124 -> 1125"          the dialog ended with a result
//   "not created 2100"          a template listed as missing was asked for
//   "focus 1125 1009"           a control was given the focus
//
// A Select event for an item the list does not hold, a scripted event for a dialog other than the open one, a timer event for a
// timer that is not running, a dialog left open with no events left and a
// message box with no answer left all throw std::logic_error.
#ifndef WZD_VIEW_FAKE_WINDOW_SYSTEM_H
#define WZD_VIEW_FAKE_WINDOW_SYSTEM_H

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "view/dialog_view.h"

namespace wzd {

struct FakeControl {
    std::string text;
    std::vector<ListItem> items;  // a list's items; text is the selected one
    int selected = -1;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    bool bold = false;
};

struct FakeEvent {
    enum class Kind { Command, Click, Change, Select, Timer, Input, Close, Escape };
    Kind kind;
    int templateId;
    int id = 0;
    std::string text;  // Change: the control's new text; Select: the item's text
};

class FakeWindowSystem final : public WindowSystem {
public:
    std::vector<std::string> trace;
    std::deque<FakeEvent> events;
    std::deque<Answer> answers;
    std::set<int> missingTemplates;
    // The controls of each dialog as they were when it last ended.
    std::map<int, std::map<int, FakeControl>> lastControls;
    int focused = 0;  // the control focused last

    void command(int templateId, int id) { events.push_back({FakeEvent::Kind::Command, templateId, id, {}}); }
    // A check box or radio button clicked: ticked, then its command.
    void click(int templateId, int id) { events.push_back({FakeEvent::Kind::Click, templateId, id, {}}); }
    void change(int templateId, int id, std::string text) {
        events.push_back({FakeEvent::Kind::Change, templateId, id, std::move(text)});
    }
    void select(int templateId, int id, std::string text) {
        events.push_back({FakeEvent::Kind::Select, templateId, id, std::move(text)});
    }
    void timer(int templateId, int id) { events.push_back({FakeEvent::Kind::Timer, templateId, id, {}}); }
    void input(int templateId) { events.push_back({FakeEvent::Kind::Input, templateId, 0, {}}); }
    void close(int templateId) { events.push_back({FakeEvent::Kind::Close, templateId, 0, {}}); }
    void escape(int templateId) { events.push_back({FakeEvent::Kind::Escape, templateId, 0, {}}); }

    int runModal(Page &page) override;
    Answer message(const std::string &text, const std::string &caption, Buttons buttons) override;
};

}  // namespace wzd

#endif  // WZD_VIEW_FAKE_WINDOW_SYSTEM_H
