// What the pages ask of the services that act outside them: sending the
// registration, printing it, adding bookmarks, scheduling a reminder. Each
// is one small interface; CRegApp holds one of each (SubmissionHooks).
//
// Until the real services are wired in, UnbuiltServices stands for all
// four: it records every call in `calls` and reports that nothing was done
// (sending raises the connection error, printing finds no printer, a
// bookmark is not added, no reminder is written).
#ifndef WZD_LOGIC_SUBMISSION_HOOKS_H
#define WZD_LOGIC_SUBMISSION_HOOKS_H

#include <functional>
#include <string>
#include <vector>

#include "logic/string_table.h"

namespace wzd {

class RegistrationSender {
public:
    virtual ~RegistrationSender() = default;
    // Sends the completed query text; returns when the server accepted it,
    // throws CRegException (id 127 with the failure's text) otherwise.
    virtual void send(const std::string &query) = 0;
};

class RegistrationPrinter {
public:
    virtual ~RegistrationPrinter() = default;
    static constexpr int kPrinted = 0, kNoPrinter = -1, kFailed = -2;
    // Prints the registration form; kPrinted, kNoPrinter (no printer was
    // obtained) or kFailed (a document or page step failed). The page offers
    // its choices again after anything but kPrinted.
    virtual int printRegistration() = 0;
};

class BookmarkService {
public:
    virtual ~BookmarkService() = default;
    // True when the bookmark was added to the browser's bookmarks.
    virtual bool addBookmark(const std::string &title, const std::string &address) = 0;
};

class ReminderService {
public:
    // The wizard always asks to be started again this many days ahead.
    static constexpr int kDaysAhead = 14;

    virtual ~ReminderService() = default;
    // True when a reminder that starts the wizard again was written.
    virtual bool scheduleReminder(int days, int hours, int minutes) = 0;
};

struct SubmissionHooks {
    RegistrationSender *sender;
    RegistrationPrinter *printer;
    BookmarkService *bookmarks;
    ReminderService *reminders;
};

class UnbuiltServices final : public RegistrationSender,
                              public RegistrationPrinter,
                              public BookmarkService,
                              public ReminderService {
public:
    // `strings`: the string table of the run, asked when an error is made.
    explicit UnbuiltServices(std::function<const StringTable &()> strings) : strings_(std::move(strings)) {}

    // "send QUERY", "print", "bookmark TITLE ADDRESS", "reminder D H M".
    std::vector<std::string> calls;

    // Throws CRegException 127 with the text "Sending registrations is not
    // available in this version. ".
    void send(const std::string &query) override;
    int printRegistration() override;
    bool addBookmark(const std::string &title, const std::string &address) override;
    bool scheduleReminder(int days, int hours, int minutes) override;

private:
    std::function<const StringTable &()> strings_;
};

}  // namespace wzd

#endif  // WZD_LOGIC_SUBMISSION_HOOKS_H
