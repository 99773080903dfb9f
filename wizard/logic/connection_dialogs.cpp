#include "logic/connection_dialogs.h"

#include "logic/country_profile.h"

namespace wzd {

bool CErrorConnectDlg::remindersOffered() const { return !optionIs(app_.options().registerLater, "no"); }

void CErrorConnectDlg::choose(DialogView &view, int radio) {
    choice_ = radio;
    for (int id : {kRemind, kSubmitNow, kPrint}) view.setChecked(id, id == radio);
}

void CErrorConnectDlg::onInit(DialogView &view) {
    view.setTitle(app_.strings().text(kCaptionString));
    view.setText(kText, text_);
    view.show(kRemind, remindersOffered());
    const int country = countryIndexForCode(app_.record().personal.get(key::kCountry));
    if (country >= 0 && CCountryProfile(country).entry().faxOffered == 1)
        view.setText(kPrint, app_.strings().text(kPrintOrFaxString));
    choose(view, remindersOffered() ? kRemind : kSubmitNow);
}

void CErrorConnectDlg::onCommand(DialogView &view, int controlId) {
    switch (controlId) {
    case kRemind:
    case kSubmitNow:
    case kPrint: choose(view, controlId); break;
    case kOk:
        app_.record().connectionChoice = choice_;
        view.end(choice_);
        break;
    case kCancel: view.end(kCancel); break;
    default: break;
    }
}

void CConnectionTypeDlg::onInit(DialogView &view) {
    view.setTitle(app_.strings().text(kCaptionString));
    view.setChecked(kDirect, true);
}

}  // namespace wzd
