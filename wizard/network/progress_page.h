// The progress dialog of a submission: template 1131 ("Making
// connection...please wait" and a Cancel button 1160), titled with string
// 564, ended by the sending thread's finish().
#ifndef WZD_NETWORK_PROGRESS_PAGE_H
#define WZD_NETWORK_PROGRESS_PAGE_H

#include "network/registration_sender.h"
#include "view/waiting_page.h"

namespace wzd {

using ProgressPage = WaitingPage<ProgressDialog, 1131, 1160>;

}  // namespace wzd

#endif  // WZD_NETWORK_PROGRESS_PAGE_H
