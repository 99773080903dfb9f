// The Contact Information page (template 1125): the customer's name,
// address and phone, job title, company and e-mail, each shown as the
// language profile says; checks while typing and on Next; the record is
// written only when every check has passed.
#ifndef WZD_LOGIC_CONTACT_PAGE_H
#define WZD_LOGIC_CONTACT_PAGE_H

#include "logic/contact_checks.h"
#include "logic/pages.h"

namespace wzd {

class CContactPage final : public WizardPage {
public:
    explicit CContactPage(CRegApp &app) : WizardPage(app, contact::kHeading) {}

    int templateId() const override { return dialog::kContact; }
    void onInit(DialogView &view) override;
    void onCommand(DialogView &view, int controlId) override;
    void onChange(DialogView &view, int controlId) override;

private:
    CheckContext context();
    bool frenchOffered(int country) const;
    ContactForm readForm(const DialogView &view) const;
    int chosenCountry(const DialogView &view);
    void showFields(DialogView &view);
    void fillLists(DialogView &view);
    void countryChanged(DialogView &view);
    void checkWhileTyping(DialogView &view, int controlId);
    // Runs the checks of Next, answering questions, until they pass (true)
    // or the customer is sent back to a field (false).
    bool checkAll(DialogView &view);
    void runChecks(const DialogView &view);
    void writeRecord(const DialogView &view);

    bool emailDeclined_ = false;
    bool postalCodeAccepted_ = false;
    bool phoneAccepted_ = false;
};

}  // namespace wzd

#endif  // WZD_LOGIC_CONTACT_PAGE_H
