/*
 * Supplies the values from which the task pane and its printout show tasks: options, check cell
 * texts, row numbers and symbols. FromSettings fills the options, KalTaskSymbols uses them to
 * choose a task's pictures, and KalTaskSymbolLayout works out the grid those pictures fit into.
 * KalTaskRows translates between grid rows, which count from 1, and its task list, which counts
 * from 0. The free functions keep no state and work from their arguments and constant tables.
 */
#include "KalTaskRows.h"

#include "KalObjectBitmaps.h"
#include "KalWindowSettings.h"

KalTaskPaneOptions KalTaskPaneOptions::FromSettings(const KalWindowSettings& settings)
{
    KalTaskPaneOptions o;
    struct Named {
        const char* name;
        int32_t* target;
    };
    const Named named[] = {
        {"AufShowPrioritaet", &o.showPrioritaet},
        {"AufShowAsk", &o.showAsk},
        {"AufShowMnr", &o.showMnr},
        {"AufShowAlarm", &o.showAlarm},
        {"AufShowWied", &o.showWied},
        {"AufShowNotiz", &o.showNotiz},
        {"AufShowPrivat", &o.showPrivat},
        {"AufShowEndedIfNotErledigt", &o.showOverdue},
        {"AufSicherheitLoeschen", &o.confirmDelete},
        {"AufSicherheitTastatur", &o.confirmTyping},
        {"AufDoubleProperty", &o.doubleProperty},
        {"AufFontHeight", &o.fontHeight},
        {"AufErledigtDisplay", &o.erledigtDisplay},
    };
    for (const Named& n : named) {
        *n.target = settings.Option(n.name);
    }
    // Zero or a negative height is replaced, so the options hold a positive font height.
    if (o.fontHeight <= 0)
        o.fontHeight = 12;
    return o;
}

std::string KalTaskCheckText(int done)
{
    // The state is the second character, behind the control character; KalTaskCheckTextDone reads
    // it at that same index, so the two must change together.
    return std::string(1, '\x01') + (done ? "X" : " ");
}

int KalTaskCheckTextDone(const std::string& text)
{
    // The length test protects the index. An empty or one-character text counts as not completed,
    // and so does a lower-case x.
    return text.size() >= 2 && text[1] == 'X' ? 1 : 0;
}

OmbraAufgabe* KalTaskRows::TaskOfRow(int row) const
{
    // Row 1 is index 0. A row that is not a task row gives null, which the pane's commands test
    // for.
    return IsTaskRow(row) ? m_tasks[static_cast<size_t>(row - 1)] : nullptr;
}

// Compares the linked calendar as well as the id, so entries with the same id but different links
// stay apart. The result 0 means not found, as tasks start at row 1.
int KalTaskRows::RowOf(int32_t objectId, int32_t linkedKalId) const
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i]->GetId() == objectId && m_tasks[i]->GetLinkedKalId() == linkedKalId)
            return static_cast<int>(i) + 1;
    return 0;
}

namespace {

// Bitmap and mask of the fixed symbols: small, small selected, large, large selected.
struct SymbolSet {
    KalSymbolIds small, smallSelected, large, largeSelected;
    KalSymbolIds Pick(int large, int selected) const
    {
        // The parameter hides the member of the same name, hence this->large. For kMember, large
        // and selected gives {142, 115}.
        return large ? (selected ? largeSelected : this->large) : (selected ? smallSelected : this->small);
    }
};

const SymbolSet kMember = {{134, 135}, {143, 135}, {114, 115}, {142, 115}};
const SymbolSet kReminder = {{128, 129}, {128, 129}, {116, 117}, {116, 117}};
const SymbolSet kRecurring = {{139, 138}, {151, 138}, {126, 127}, {148, 127}};
const SymbolSet kNote = {{147, 146}, {150, 146}, {144, 145}, {149, 145}};
const SymbolSet kPrivate = {{201, 202}, {201, 202}, {199, 200}, {199, 200}};
// Indexed by type - 1. These pictures have no selected variant.
const KalSymbolIds kTypeSmall[4] = {{132, 133}, {137, 136}, {130, 131}, {124, 141}};
const KalSymbolIds kTypeLarge[4] = {{118, 119}, {121, 120}, {123, 122}, {140, 125}};

}   // namespace

// The order of the tests is the order of the symbols in the cell and on paper. The selected flag
// has no effect on the priority, confirmation and type symbols.
std::vector<KalSymbolIds> KalTaskSymbols(const OmbraAufgabe& task, const KalTaskPaneOptions& options, int32_t taskKal,
                                         int large, int selected)
{
    std::vector<KalSymbolIds> symbols;
    if (task.GetPrioritaet() > 0 && options.showPrioritaet) {
        KalSymbolIds ids;
        GetObjectBitmapIds(task.GetPrioritaet(), large, &ids.bitmap, &ids.mask);
        symbols.push_back(ids);
    }
    if (task.GetIdList().HasAnyAsk(-1) && options.showAsk) {
        KalSymbolIds ids;
        GetAskBitmapIds(&task, taskKal, large, &ids.bitmap, &ids.mask);
        symbols.push_back(ids);
    }
    if (task.GetMnr() != 0 && options.showMnr)
        symbols.push_back(kMember.Pick(large, selected));
    if (task.GetErinnerung().GetValid() && options.showAlarm)
        symbols.push_back(kReminder.Pick(large, selected));
    if (task.IsWiederkehrend() && options.showWied)
        symbols.push_back(kRecurring.Pick(large, selected));
    if (task.HasNotiz() && options.showNotiz)
        symbols.push_back(kNote.Pick(large, selected));
    if (task.GetTyp() >= 1) {
        // A type above 4 takes its place without a picture of its own.
        const int typ = task.GetTyp();
        // Type 3 in the large set takes kTypeLarge[2], {123, 122}. No option switches the type
        // symbol off.
        symbols.push_back(typ <= 4 ? (large ? kTypeLarge : kTypeSmall)[typ - 1] : KalSymbolIds{});
    }
    if (task.GetPrivate() && options.showPrivat)
        symbols.push_back(kPrivate.Pick(large, selected));
    return symbols;
}

KalSymbolLayout KalTaskSymbolLayout(int count, int cellHeight, int rowHeight)
{
    KalSymbolLayout l;
    l.size = rowHeight < 17 ? 8 : 16;
    l.rows = cellHeight / l.size;
    // A cell lower than one symbol would give 0 rows, and the division below would fail.
    if (l.rows < 1)
        l.rows = 1;
    // Rounds up so that every symbol finds a place: 3 symbols in 2 rows need (3 + 2 - 1) / 2 = 2
    // columns.
    l.columns = count > 0 ? (count + l.rows - 1) / l.rows : 0;
    l.offset = 0;
    if (l.rows == 1) {
        // A single row of symbols is centred in the row height: height 20 and size 16 give (20 -
        // 16 - 1) / 2 = 1. A negative result becomes 0.
        const int offset = (rowHeight - l.size - 1) / 2;
        l.offset = offset > 0 ? offset : 0;
    }
    return l;
}

int32_t KalTaskCalendarToLeave(const OmbraBenIdList& list, int32_t currentKal)
{
    // For a list of 4 and 9, current calendar 9 gives 9, while 7 or 0 gives the first entry, 4.
    if (currentKal > 0 && list.IsIdIn(currentKal))
        return currentKal;
    return list[0];
}

std::unique_ptr<OmbraAufgabe> KalTaskCopy(const OmbraAufgabe& task)
{
    std::unique_ptr<OmbraObject> copy = task.GetCopy();
    // release hands the copy over to the new pointer, leaving a single owner. The cast relies on a
    // task's GetCopy returning a task.
    return std::unique_ptr<OmbraAufgabe>(static_cast<OmbraAufgabe*>(copy.release()));
}
