/*
 * Shows the calendars in an editable grid and writes them back in one go when OK is pressed. Start
 * fills the grid from the engine, one line per calendar below the header and a blank new line at
 * the end, and from then on the grid cells themselves hold the working state. Grid notifications
 * and the colour buttons read lines into Row values, let the kaltable functions work on them and
 * write them back with WriteRow. Ok collects the data lines, runs CheckRows and only then
 * StoreRows; a failure in either leaves the dialog open with the entries intact.
 */
#include "KalenderTableDialog.h"

#include "AdminDialog.h"
#include "CalendarAdminTexts.h"
#include "GridCellText.h"
#include "KalWindow.h"
#include "KalenderTableRows.h"
#include "OmbraBenIdList.h"
#include "SysGrid.h"
#include "SysGridControl.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace kaltable;

namespace {

constexpr int kTableDialog = 202;
constexpr int kPlaceholder = 1020, kRandom = 3, kArrange = 4;
constexpr int kGridBase = 1690;
constexpr int kMargin = 7;

// String ids of the column titles, indexed by column. The 0 for the selection column is not looked
// up, because Start begins at column 1.
const int kHeaders[kShownColumns] = {0,   758, 759, 760, 761, 762, 763, 764, 765, 766,
                                     767, 768, 769, 770, 771, 772, 773, 774, 775, 776};
// A width of 0 means that Start sets none and the column keeps the width the grid gives it.
const int kWidths[kShownColumns] = {0, 0, 200, 50, 50, 50, 0, 150, 200, 0, 150, 150, 150, 150, 200, 0, 0, 0, 0, 0};

class KalenderTableDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;

protected:
    // Grid notifications are tried first and answered through Grid; what is left is handled as an
    // ordinary dialog message.
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (int n = 0; GridNotification(message, kGridBase, n))
            return Answer(dialog, Grid(dialog, n, wParam, lParam));
        switch (message) {
        case WM_INITDIALOG: Start(dialog); return FALSE;   // the grid has the focus
        case WM_SIZE: Layout(dialog, LOWORD(lParam), HIWORD(lParam)); return TRUE;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = m_minWidth;
            info->ptMinTrackSize.y = m_minHeight;
            return TRUE;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED)
                return FALSE;
            switch (LOWORD(wParam)) {
            case IDOK: Ok(dialog); return TRUE;
            case IDCANCEL: EndDialog(dialog, 0); return TRUE;
            case kRandom: Random(); return TRUE;
            case kArrange: Arrange(dialog); return TRUE;
            default: return FALSE;
            }
        default: return FALSE;
        }
    }

private:
    // The extent counts the header as row 0, so the last row is extent - 1. With 3 calendars the
    // extent is 5, the data lines are 1 to 3 and the new line is 4.
    int NewRowIndex() const { return m_grid->GetExtentY() - 1; }

    // Reads the hidden id column too, so a row that is read, changed and written back keeps its
    // calendar id.
    Row ReadRow(int r) const
    {
        Row row;
        for (int c = 0; c < kColumns; ++c)
            row[size_t(c)] = m_grid->GetTextDirect(c, r);
        return row;
    }
    // Starts at column 1 and so leaves the selection column alone. The controls are attached again
    // on each write, because the row may just have been inserted or appended and have none yet.
    void WriteRow(int r, const Row& row)
    {
        for (int c = 1; c < kColumns; ++c)
            m_grid->Input(c, r, row[size_t(c)].c_str());
        m_grid->SetControl(kColour, r, m_colourControl);
        m_grid->SetControl(kMinEncryption, r, m_strengthControl);
        m_grid->SetControl(kMinKeyExchange, r, m_keyControl);
    }

    void Start(HWND dialog)
    {
        std::srand(unsigned(std::time(nullptr)));
        RECT window = {}, client = {}, place = {}, ok = {};
        GetWindowRect(dialog, &window);
        GetClientRect(dialog, &client);
        GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
        m_buttonWidth = ok.right - ok.left;
        m_buttonHeight = ok.bottom - ok.top;
        // Frame width plus four buttons and five margins: with 75 pixel buttons the client area is
        // at least 4 * 75 + 5 * 7 = 335 wide, where Layout's gap comes to (335 - 14 - 300) / 3 =
        // 7, one margin.
        m_minWidth = (window.right - window.left) - client.right + 4 * m_buttonWidth + 5 * kMargin;
        // At this height Layout still leaves the grid three button heights.
        m_minHeight = (window.bottom - window.top) - client.bottom + 4 * m_buttonHeight + 3 * kMargin;
        GetWindowRect(GetDlgItem(dialog, kPlaceholder), &place);
        m_grid = CreateGridOver(dialog, kPlaceholder, kGridBase);
        if (!m_grid)
            return;
        OmbraBenIdList ids;
        K().GetSortKalsOrigin(ids);
        const int n = ids.GetCount();
        // The maximum covers all 21 columns, while the extents below show only 20; that is how the
        // id column can be written and read without being visible. The extra 1000 rows are the
        // room for new and pasted lines.
        m_grid->SetMaxExtents(kColumns, n + 1000);
        m_grid->SetHeader(1, 1);
        m_grid->SetExtents(kShownColumns, n + 2);
        m_grid->SetOptionAllowLineSelect(1);
        m_grid->SetOptionAskForPassword(1);
        m_grid->SetOptionAskColor(1);
        // Makes the grid receive arrows, Enter and Tab itself instead of the dialog manager using
        // them for navigation and the default button.
        m_grid->SetOptionDlgCode(DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS);
        for (int c = 1; c < kShownColumns; ++c) {
            m_grid->Input(c, 0, AdminText(kHeaders[c]));
            if (kWidths[c])
                m_grid->SetColumnWidth(c, kWidths[c]);
        }
        auto* strength = new SysGridControlCombo(0, 0, 0);
        for (const char* s : {"0", "40", "56", "80", "128", "168"})
            strength->AddString(s);
        auto* key = new SysGridControlCombo(0, 0, 0);
        for (const char* s : {"0", "512", "768", "1024", "2048"})
            key->AddString(s);
        // The controls have to be registered before the first WriteRow, which attaches them by
        // these numbers.
        m_strengthControl = m_grid->RegisterControl(strength);
        m_keyControl = m_grid->RegisterControl(key);
        m_colourControl = m_grid->RegisterControl(new SysGridControlColor());
        for (int i = 0; i < n; ++i)
            if (const OmbraBenutzer* kal = K().GetBenutzer(ids[i]))
                WriteRow(i + 1, RowOf(*kal));
        WriteRow(n + 1, NewRow());
        SetWindowPos(m_grid->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_grid->SetCursor(kName, 1);
        SetFocus(m_grid->hwnd);
        // A WM_SIZE that came before the grid existed could place only the buttons, so the layout
        // is run once more with the current client size.
        RECT c = {};
        GetClientRect(dialog, &c);
        Layout(dialog, c.right, c.bottom);
    }

    // The grid takes the space above the button row. m_grid is tested because WM_SIZE can arrive
    // before Start has created it.
    void Layout(HWND dialog, int width, int height)
    {
        const int y = height - kMargin - m_buttonHeight;
        const int ids[4] = {IDOK, kRandom, kArrange, IDCANCEL};
        const int gap = (width - 2 * kMargin - 4 * m_buttonWidth) / 3;
        for (int i = 0; i < 4; ++i)
            MoveWindow(GetDlgItem(dialog, ids[i]), kMargin + i * (m_buttonWidth + gap), y, m_buttonWidth,
                       m_buttonHeight, TRUE);
        if (m_grid)
            MoveWindow(m_grid->hwnd, kMargin, kMargin, width - 2 * kMargin, y - 2 * kMargin, TRUE);
    }

    // For cell questions wParam is the column and lParam the grid row; for a commit lParam is the
    // text, and for a paste it is the paste record.
    LRESULT Grid(HWND dialog, int n, WPARAM wParam, LPARAM lParam)
    {
        if (!m_grid)
            return 0;
        switch (n) {
        case sysgrid::SGN_MAYEDIT:
            return MayEdit(ReadRow(int(lParam)), int(wParam), int(lParam) == NewRowIndex()) ? 1 : 0;
        case sysgrid::SGN_COMMIT: return Commit(int(wParam), reinterpret_cast<const char*>(lParam));
        case sysgrid::SGN_CELLCOLOR:
            if (wParam < 10)
                return 0;
            return LRESULT(GetSysColor(IsGrey(ReadRow(int(lParam)), int(wParam)) ? COLOR_BTNFACE : COLOR_WINDOW));
        case sysgrid::SGN_ISPASSWORD: return wParam == kPassword ? 1 : 0;
        case sysgrid::SGN_MAYCOPY:
        case sysgrid::SGN_MAYPASTETEXT: return 1;
        case sysgrid::SGN_MAYPASTECOLUMN: return wParam == kColour || wParam >= kId ? 0 : 1;
        case sysgrid::SGN_PASTEROWS: {
            const auto* record = reinterpret_cast<const sysgrid::GridPasteRecord*>(lParam);
            // Never above row 1, so that the header stays row 0. The row is remembered because
            // SGN_ROWSPASTED needs the same place after the cells have been filled.
            m_pasteRow = std::max(1, m_grid->GetCursorY());
            m_grid->InsertRows(m_pasteRow, record->rows);
            for (int r = m_pasteRow; r < m_pasteRow + record->rows; ++r)
                WriteRow(r, NewRow());
            m_grid->SetCursor(0, m_pasteRow);
            return 1;
        }
        case sysgrid::SGN_ROWSPASTED: {
            const auto* record = reinterpret_cast<const sysgrid::GridPasteRecord*>(lParam);
            // The pasted texts may include the id of the calendar they were copied from. Left in
            // place, two lines would store to the same calendar; "0" makes StoreRows fetch a new
            // id.
            for (int r = m_pasteRow; r < m_pasteRow + record->rows; ++r)
                m_grid->Input(kId, r, "0");
            return 0;
        }
        case sysgrid::SGN_DELETELINE: {
            const int line = int(lParam);
            // Neither the header nor the new line can be deleted.
            if (line < 1 || line >= NewRowIndex())
                return 0;
            // A line with id "0" has nothing stored behind it and is answered with 2 instead of
            // being marked. A stored calendar gets its delete cell ticked and remains in the grid,
            // since StoreRows needs the line's id to delete it.
            if (std::string(m_grid->GetTextDirect(kId, line)) == "0")
                return 2;
            m_grid->Input(kDelete, line, gridtext::CheckText(true).c_str());
            return 0;
        }
        default: (void)dialog; return 0;
        }
    }

    // Returns 0 when the row has been written here and 1 when the grid is to take the text itself.
    // The grid still holds the old text at this point, so the new one is put into the copy that
    // ReadRow returned.
    LRESULT Commit(int column, const char* text)
    {
        const int r = m_grid->GetCursorY();
        const bool newRow = r == NewRowIndex();
        bool stored = false;
        Row row = ReadRow(r);
        row[size_t(column)] = text ? text : "";
        // These columns affect other cells: the link and SSL ticks decide what is grey and
        // editable, and the channels and the colour cell mirror each other. Typing red 10 over
        // 255,128,0 turns the colour cell into "10,128,0".
        if (column == kLinked || column == kSsl || column == kRed || column == kGreen || column == kBlue ||
            column == kColour) {
            if (column == kRed || column == kGreen || column == kBlue)
                row[kColour] = ColourText(row);
            if (column == kColour)
                TakeColourText(row, row[kColour]);
            stored = true;
        }
        // Typing into the new line makes it a data line and appends a fresh new line below. newRow
        // was worked out earlier because NewRowIndex moves on as soon as the extent grows.
        if (newRow) {
            m_grid->SetExtents(-1, m_grid->GetExtentY() + 1);
            WriteRow(r + 1, NewRow());
            stored = true;
        }
        if (stored)
            WriteRow(r, row);
        return stored ? 0 : 1;
    }

    // Index i of the result is grid row i + 1.
    std::vector<Row> DataRows(bool withNewRow) const
    {
        std::vector<Row> rows;
        const int last = withNewRow ? NewRowIndex() : NewRowIndex() - 1;
        for (int r = 1; r <= last; ++r)
            rows.push_back(ReadRow(r));
        return rows;
    }

    void Random()
    {
        if (!m_grid)
            return;
        int from = m_grid->GetLineSelectFrom(), to = m_grid->GetLineSelectTo();
        // Without a line selection the cursor's line alone is coloured.
        if (from < 0)
            from = to = m_grid->GetCursorY();
        if (from > to)
            std::swap(from, to);
        std::vector<Row> rows = DataRows(true);
        RandomColours(rows, from - 1, to - 1, [] { return std::rand(); });
        // Starts at row 1 even if the selection includes the header, matching RandomColours, which
        // skips negative indexes.
        for (int r = std::max(from, 1); r <= to && r <= int(rows.size()); ++r)
            WriteRow(r, rows[size_t(r - 1)]);
    }

    void Arrange(HWND dialog)
    {
        if (!m_grid)
            return;
        int from = m_grid->GetLineSelectFrom(), to = m_grid->GetLineSelectTo();
        if (from > to)
            std::swap(from, to);
        std::vector<Row> rows = DataRows(true);
        // Catches a missing selection, one that includes the header, and one of fewer than three
        // lines.
        if (from < 1 || !ArrangeEvenly(rows, from - 1, to - 1)) {
            AdminBox(dialog, 777, 179, MB_OK | MB_ICONHAND);
            return;
        }
        for (int r = from; r <= to; ++r)
            WriteRow(r, rows[size_t(r - 1)]);
    }

    void Ok(HWND dialog)
    {
        if (!m_grid)
            return;
        // Has to come before DataRows, which reads the cells and would miss text still in the
        // editor.
        if (m_grid->IsEditActive())
            SetFocus(m_grid->hwnd);   // an open editor hands in its text
        std::vector<Row> rows = DataRows(false);
        const CheckResult check = CheckRows(
            rows, [&] { return AdminBox(dialog, 780, 179, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONHAND) == IDYES; });
        if (check.text) {
            // Text 780 gets no box here, because the question itself was already shown by the
            // callback.
            if (check.text == admintext::kTooLong)
                AdminBoxText(dialog, FormatAdminText(check.text, {std::to_string(check.limit)}), 179,
                             MB_OK | MB_ICONHAND);
            else if (check.text != 780)
                AdminBox(dialog, check.text, 179, MB_OK | MB_ICONHAND);
            m_grid->SetCursor(check.column, check.row + 1);
            SetFocus(m_grid->hwnd);
            return;
        }
        if (int rc = StoreRows(K(), rows)) {
            AdminBoxText(dialog, FormatAdminText(admintext::kStoreFailed, {std::to_string(rc)}),
                         admintext::kStoreCaption, MB_OK | MB_ICONHAND);
            return;
        }
        EndDialog(dialog, 1);
    }

    // Null until Start has created the grid, and still null if that failed; the handlers that use
    // it test for this, and Cancel works without it.
    SysGrid* m_grid = nullptr;
    int m_strengthControl = 0, m_keyControl = 0, m_colourControl = 0;
    int m_pasteRow = 1;
    // The minimum sizes are 0 until Start has measured the buttons, so an earlier WM_GETMINMAXINFO
    // sets no lower bound.
    int m_buttonWidth = 50, m_buttonHeight = 14, m_minWidth = 0, m_minHeight = 0;
};

}   // namespace

INT_PTR RunKalenderTable(KalWindow& window, HWND owner)
{
    KalenderTableDialog dialog(window);
    return dialog.Run(kTableDialog, owner, false);
}
