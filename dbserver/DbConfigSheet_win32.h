#pragma once
// DbConfigSheet: the database server's configuration sheet, one page ("General", dialog 2)
// on a context's configuration. The page shows the configuration when it opens; a confirmed
// page (OK) stores its values into the configuration and sets the context's applied flag,
// a cancelled one changes nothing. Windows only.
class DbServerContext;

namespace DbConfigSheet {
// Shows the sheet modally (owner may be null). The result of PropertySheet.
long Show(DbServerContext& context, void* moduleInstance, void* owner);
// The page's handler (the trampoline's target, on the window property "TidoraDbServer").
long PageHandler(DbServerContext& context, void* window, unsigned message, unsigned long long wParam, long long lParam);
}   // namespace DbConfigSheet
