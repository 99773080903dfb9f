// What the wizard's page logic sees of the window system. A page (Page) is
// the logic of one dialog template; the window system opens it modally and
// calls its handlers with a DialogView, through which the logic reads and
// sets controls addressed by their template ids, runs timers, opens message
// boxes and child dialogs, and ends the dialog. Nothing here names a
// toolkit: one adapter implements it over wxWidgets, an in-memory fake
// drives the logic in tests.
#ifndef WZD_VIEW_DIALOG_VIEW_H
#define WZD_VIEW_DIALOG_VIEW_H

#include <string>
#include <vector>

namespace wzd {

// An entry of a drop-down list: its text and a number the logic gives it.
struct ListItem {
    std::string text;
    int data = 0;
};

enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

class DialogView;

// The logic of one dialog template. Handlers run on the user-interface
// thread, one at a time.
class Page {
public:
    virtual ~Page() = default;

    virtual int templateId() const = 0;
    // The dialog exists, its controls can be set; it is not shown yet.
    virtual void onInit(DialogView &) {}
    // A button, check box or radio button was pressed.
    virtual void onCommand(DialogView &, int /*controlId*/) {}
    // The text of an edit field or the selection of a list changed.
    virtual void onChange(DialogView &, int /*controlId*/) {}
    virtual void onTimer(DialogView &, int /*timerId*/) {}
    // A key was pressed or a mouse button went down in the dialog.
    virtual void onInput(DialogView &) {}
    // The close box (or the window manager's close) was used; the dialog
    // stays open unless the handler ends it.
    virtual void onClose(DialogView &) {}
    // Escape was pressed. Pages ignore it, so that a stray key never closes
    // one; only a dialog with nothing to lose (the progress dialog) ends.
    virtual void onEscape(DialogView &) {}
};

class WindowSystem {
public:
    // runModal's answer when the template cannot be made into a dialog.
    static constexpr int kNotCreated = -1;

    virtual ~WindowSystem() = default;

    // Opens the page's template as a modal dialog owned by the innermost open
    // dialog and returns the result it ended with.
    virtual int runModal(Page &page) = 0;

    // A message box with the warning icon, owned by the innermost open
    // dialog.
    virtual Answer message(const std::string &text, const std::string &caption, Buttons buttons) = 0;
};

// One open dialog.
class DialogView {
public:
    virtual ~DialogView() = default;

    virtual void setTitle(const std::string &title) = 0;
    virtual std::string text(int id) const = 0;
    virtual void setText(int id, const std::string &text) = 0;
    virtual bool checked(int id) const = 0;
    virtual void setChecked(int id, bool on) = 0;
    virtual void show(int id, bool visible) = 0;
    virtual void enable(int id, bool on) = 0;
    virtual void focus(int id) = 0;
    // Draws the control's text with a bold version of its font.
    virtual void setBold(int id) = 0;

    // Drop-down lists: the items in the order given (the logic sorts them),
    // the selection by text, and the selected item's number (-1: none).
    // text(id) of a list is its selected item's text.
    virtual void setItems(int id, const std::vector<ListItem> &items) = 0;
    virtual bool selectText(int id, const std::string &text) = 0;
    virtual int selectedData(int id) const = 0;

    // A repeating timer; starting a running timer restarts it.
    virtual void startTimer(int timerId, int milliseconds) = 0;
    virtual void stopTimer(int timerId) = 0;
    // Delivers onTimer(timerId) as soon as the current handler has returned.
    virtual void postTimer(int timerId) = 0;

    // Ends the dialog; runModal returns `result`.
    virtual void end(int result) = 0;

    virtual WindowSystem &windows() = 0;
};

}  // namespace wzd

#endif  // WZD_VIEW_DIALOG_VIEW_H
