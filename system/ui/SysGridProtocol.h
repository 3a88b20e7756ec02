#pragma once
// The grid control's window-message interface: the numbers of the messages that an owner sends
// to a grid window, the offsets of the notifications that the grid sends back to its owner,
// the option numbers and the special cell texts. The header is portable (no Win32 types), so
// the pure grid logic and the owners' portable code can use the same names.
//
// Notifications: the grid sends notification n as the window message base + n to its owner
// (the parent window given at creation) and to nobody else; base is set with
// SGM_SETMESSAGESTART (SysGrid::SetMessageStart) and must lie in WM_USER (0x400) ..
// 0xBFFF - kSgnLast. Until a base is set the grid sends no notifications at all. The answer of
// a notification is the message result (for a dialog owner: its DWLP_MSGRESULT).

namespace sysgrid {

// ---- Messages to the grid (wParam, lParam -> result) -------------------------------------
// Extents: columns and rows that exist. The maximum extents are the room for cells: a cell may
// hold a text when it lies inside the maximum extents even beyond the shown extents (hidden
// columns). Setting extents beyond the maximum raises the maximum. Results: 1 done, 0 refused
// (negative or too large values; see kMaxColumns, kMaxRows).
constexpr unsigned SGM_SETMAXEXTENTS = 1124;     // columns, rows
constexpr unsigned SGM_SETHEADER = 1125;         // header columns, header rows
constexpr unsigned SGM_SETEXTENTS = 1126;        // columns (-1 keeps them), rows (-1 keeps them)
constexpr unsigned SGM_SETINPUTCELL = 1127;      // column, row: the cell the next text message acts on
constexpr unsigned SGM_INPUT = 1128;             // 0, text: copies the text into the input cell
constexpr unsigned SGM_SETCURSOR = 1129;         // column, row: moves the cursor there and shows it
constexpr unsigned SGM_ISEDITACTIVE = 1130;      // -> 1 while a cell editor is open
constexpr unsigned SGM_SETMESSAGESTART = 1131;   // 0, base of the notifications -> 1, 0 refused
constexpr unsigned SGM_GETTEXTLEN = 1132;        // -> length of the input cell's text
constexpr unsigned SGM_GETTEXT = 1133;           // -> pointer to the input cell's text (never null)
constexpr unsigned SGM_GETCURSORX = 1134;        // -> cursor column
constexpr unsigned SGM_GETCURSORY = 1135;        // -> cursor row
constexpr unsigned SGM_SETCOLUMNWIDTH = 1136;    // column, width in pixels (0 hides the column)
constexpr unsigned SGM_CANCELEDIT = 1137;        // closes an open editor without taking its text
constexpr unsigned SGM_SETOPTION = 1138;         // option, value
constexpr unsigned SGM_GETCOLUMNWIDTH = 1139;    // column -> width in pixels
constexpr unsigned SGM_GETROWHEIGHT = 1140;      // row -> height in pixels
constexpr unsigned SGM_GETEXTENTX = 1141;        // -> shown columns
constexpr unsigned SGM_GETEXTENTY = 1142;        // -> rows, header rows included
constexpr unsigned SGM_GETTOPROW = 1143;         // -> first data row shown (scroll position)
constexpr unsigned SGM_GETOPTION = 1144;         // option -> value
constexpr unsigned SGM_SETTOPROW = 1145;         // row: makes it the first data row shown
constexpr unsigned SGM_GETLEFTCOLUMN = 1146;     // -> first data column shown
constexpr unsigned SGM_GETINPUTX = 1147;         // -> input cell column
constexpr unsigned SGM_GETINPUTY = 1148;         // -> input cell row
constexpr unsigned SGM_GETEDITWINDOW = 1149;     // -> the open editor's window, 0 when none
constexpr unsigned SGM_OPENEDITOR = 1150;        // opens the editor on the cursor cell -> 1 opened
constexpr unsigned SGM_GETLINESELFROM = 1151;    // -> first selected line, -1 without selection
constexpr unsigned SGM_GETLINESELTO = 1152;      // -> last selected line, -1 without selection
constexpr unsigned SGM_SETCONTROL = 1153;        // control number (0 none) for the input cell
constexpr unsigned SGM_INSERTROWS = 1154;        // row, count: inserts empty rows (extents grow)
constexpr unsigned SGM_DELETEROWS = 1155;        // row, count: removes rows (extents shrink)
constexpr unsigned SGM_SETLEFTCOLUMN = 1156;     // column: first data column shown

// ---- Notifications to the owner: message = base + offset --------------------------------
constexpr int SGN_MAYEDIT = 0;           // column, row: may the cell be edited? 1 yes
constexpr int SGN_COMMIT = 1;            // column, text: the edited text of the cursor cell (the
                                         // cursor and the input cell are on it); 1 = the grid
                                         // stores the text, 0 = it does not (the owner did or
                                         // refused). Sent only when the text differs.
constexpr int SGN_KEY = 2;               // virtual key: 1 = the owner handled it
constexpr int SGN_EDITCANCELLED = 3;     // column, row: an open editor was closed without its text
constexpr int SGN_DBLCLICK = 4;          // column, row: 1 = handled; 0 = the grid starts editing
constexpr int SGN_LEAVEROW = 5;          // old row, new row: the user moves the cursor off a row
                                         // (sent before the move; a cursor moved by the owner
                                         // during this notification ends the user's move)
constexpr int SGN_PICTURESIZE = 6;       // pointer to two 32-bit values (width, height), cell
constexpr int SGN_DRAWPICTURE = 7;       // device context, cell (MAKELPARAM column, row); the
                                         // origin is the cell's top left, drawing is clipped to it
constexpr int SGN_NEEDTEXT = 8;          // column, row: a cell without a text is shown; the owner
                                         // may give it one (SGM_SETINPUTCELL, SGM_INPUT)
constexpr int SGN_CELLCOLOR = 9;         // column, row -> background colour, 0 = the grid's own
                                         // (asked with option kOptAskColor only)
constexpr int SGN_RIGHTCLICK = 11;       // 0, MAKELPARAM(x, y) in the grid's client coordinates
constexpr int SGN_SETFOCUS = 12;         // the grid got the keyboard focus
constexpr int SGN_CURSORMOVED = 14;      // column, row: the cursor's new cell
constexpr int SGN_BEFORETEXT = 15;       // device context, pointer to GridTextRecord: before the
                                         // text of a text cell is drawn (option kOptBeforeText);
                                         // the owner may draw and move the record's left edge
constexpr int SGN_ROWENTERED = 16;       // 0, row: the cursor entered a row (option kOptRowEntered)
constexpr int SGN_ROWFONT = 17;          // 0, row -> a font for the row's texts or 0 (option
                                         // kOptAskRowFont); the grid deletes the font after use
constexpr int SGN_ISPASSWORD = 18;       // column: 1 = its texts are shown masked (option
                                         // kOptAskPassword)
constexpr int SGN_MAYCOPY = 19;          // column: 1 = its texts may go to the clipboard
constexpr int SGN_MAYPASTETEXT = 20;     // column, text: 1 = the pasted text may go into the input
                                         // cell (which the grid has set to the target cell)
constexpr int SGN_PASTEROWS = 21;        // 0, pointer to GridPasteRecord: lines are about to be
                                         // pasted at the cursor row; 1 = room was made, go on
constexpr int SGN_ROWSPASTED = 22;       // 0, pointer to GridPasteRecord: the lines were pasted
constexpr int SGN_MAYPASTECOLUMN = 23;   // column: 1 = pasted lines may write into the column
constexpr int SGN_DELETELINE = 24;       // rows, line: a selected line shall be deleted; 2 = the
                                         // grid removes the line
constexpr int SGN_TYPINGEDIT = 25;       // 0, row: typing is about to open the editor (option
                                         // kOptAskTyping); 0 = go on, anything else refuses
constexpr int kSgnLast = 29;             // notifications use base .. base + 29

// Record of SGN_BEFORETEXT: seven 32-bit values; left, top, right, bottom in the grid's client
// coordinates; selected is 1 when the cell is drawn highlighted.
struct GridTextRecord {
    int column;
    int row;
    int left;
    int top;
    int right;
    int bottom;
    int selected;
};

// Record of SGN_PASTEROWS and SGN_ROWSPASTED.
struct GridPasteRecord {
    void* gridWindow;
    int columns;
    int rows;
};

// ---- Options (SGM_SETOPTION) --------------------------------------------------------------
constexpr int kOptShowCursorAlways = 1;   // 1: the cursor shows as a frame without the focus (1)
constexpr int kOptHorizontalLines = 2;    // lines between rows (1)
constexpr int kOptVerticalLines = 3;      // lines between columns (1)
constexpr int kOptBackground = 4;         // background colour; kSystemColor = the window colour
constexpr int kOptLineSelect = 5;         // the header column selects whole lines (0)
constexpr int kOptAskPassword = 6;        // ask SGN_ISPASSWORD per column (0)
constexpr int kOptDlgCode = 7;            // answer to WM_GETDLGCODE (0x81: arrows, characters)
constexpr int kOptLineColor = 12;         // colour of the grid lines (light grey)
constexpr int kOptAskColor = 23;          // ask SGN_CELLCOLOR for data cells (0)
constexpr int kOptBeforeText = 25;        // send SGN_BEFORETEXT (0)
constexpr int kOptRowHeight = 26;         // height of data rows in pixels; 0 = from the font (0)
constexpr int kOptAskRowFont = 27;        // ask SGN_ROWFONT per row (0)
constexpr int kOptRowEntered = 29;        // send SGN_ROWENTERED (0)
constexpr int kOptAskTyping = 32;         // ask SGN_TYPINGEDIT before typing opens an editor (0)
constexpr int kOptAccentColor = 33;       // colour of a band under the header rows; 0 = none (0)
constexpr long kSystemColor = -1;         // option value: the system's own colour

// ---- Limits -------------------------------------------------------------------------------
constexpr int kMaxColumns = 4096;
constexpr int kMaxRows = 16 * 1024 * 1024;

// ---- Cell texts ---------------------------------------------------------------------------
// A check cell: the byte 1 followed by "X" (ticked) or a blank. A picture cell: the byte 2,
// drawn by the owner (SGN_PICTURESIZE, SGN_DRAWPICTURE).
constexpr char kCheckMark = '\x01';
constexpr char kPictureMark = '\x02';

}   // namespace sysgrid
