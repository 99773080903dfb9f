// The print-cancel dialog: template 1130 ("Press cancel to stop printing."
// and a Cancel button 1153), shown while a job goes to the printer and
// ended by the printing thread's finish().
#ifndef WZD_PRINTING_PRINT_CANCEL_PAGE_H
#define WZD_PRINTING_PRINT_CANCEL_PAGE_H

#include "printing/print_registration.h"
#include "view/waiting_page.h"

namespace wzd {

using PrintCancelPage = WaitingPage<PrintCancelDialog, 1130, 1153>;

}  // namespace wzd

#endif  // WZD_PRINTING_PRINT_CANCEL_PAGE_H
