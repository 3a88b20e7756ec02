#pragma once
// Resource ids of the print run's texts (KalPrint.rc).
#define IDS_PRINT_WAIT_MESSAGE 13   // "Please wait.."
#define IDS_PRINT_WAIT_CAPTION 14   // "Printing"
#define IDS_PRINT_DOCUMENT 15       // "Calendar": the document's name in the print queue
