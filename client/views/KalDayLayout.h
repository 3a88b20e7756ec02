#pragma once
// KalDayLayout: the geometry of the day view (and of the week view's day columns), without a
// window. Portable: the Win32 view (KalDayView) and the day printout ask these functions and
// draw what they answer.
//
// Terms: mpr = minutes per row, h = row height in pixels, B = height of the event band, G =
// 2h + 4 + B the top of the time grid, rows per day = 1440 / mpr. Times are minutes since
// midnight (an end of 24:00 is 1440). All divisions truncate toward zero.
//
// Overlap layout (KalLayoutColumns): the appointments of one calendar, in ascending order of
// start, fall into clusters: a cluster begins with the first appointment not yet placed and
// takes every following one that starts before the running end of the cluster (a start equal
// to it does not overlap). Inside a cluster each appointment takes the leftmost column where
// no earlier member that overlaps it stands (first fit); n is the cluster's column count. Each
// box then widens to the right up to the nearest column taken by an appointment that overlaps
// it, or to the cluster's last column. In pixels, with the column's left edge x and width W:
// w = (W - (3n + 12)) / n (0 when negative), left = x + 10 + column (w + 3), right = left +
// (span) (w + 3) - 3.
#include <cstdint>
#include <string>
#include <vector>

// The start and end of an appointment in minutes since midnight.
struct KalMinuteSpan {
    int start = 0;
    int end = 0;
};

// One laid-out box: its column and span end (exclusive) in the cluster, and its pixels.
struct KalColumnBox {
    int column = 0;
    int spanEnd = 1;
    int columns = 1;   // n of its cluster
    int left = 0;
    int right = 0;
};

// The columns of the spans (sorted by start), in the same order, without pixels: column,
// spanEnd and columns set, left and right 0 (the day view and the week view put their own
// pixels on them).
std::vector<KalColumnBox> KalAssignColumns(const std::vector<KalMinuteSpan>& spans);
// The boxes of the spans (sorted by start), in the same order, in the day view's pixels.
std::vector<KalColumnBox> KalLayoutColumns(const std::vector<KalMinuteSpan>& spans, int x, int width);

// The widths of the calendar columns by calendar id: 150 for a calendar without its own, at
// least 30. A width set is put at the head of the list (what the settings write back).
class KalColumnWidths {
public:
    static constexpr int32_t kDefault = 150;
    static constexpr int32_t kMinimum = 30;
    int32_t Get(int32_t kalId) const;
    void Set(int32_t kalId, int32_t width);
    const std::vector<std::pair<int32_t, int32_t>>& All() const { return m_widths; }

private:
    std::vector<std::pair<int32_t, int32_t>> m_widths;
};

// The vertical scroll bar of a day: its maximum (in rows) and the largest scroll minute. The
// maximum is raised to the present scroll row when that is larger.
struct KalScrollRange {
    int maximum = 0;
    int maxScrollMinute = 0;
};
KalScrollRange KalVerticalScrollRange(int minutesPerRow, int rowHeight, int clientHeight, int bandHeight,
                                      int scrollRow);
// The horizontal bar: the number of shown calendars (their widths in list order) that do not
// fit when counted from the right into clientWidth - 50; one less when none fits; raised to
// the first shown column when that is larger.
int KalHorizontalScrollMaximum(const std::vector<int32_t>& shownWidths, int clientWidth, int firstColumn);

// The day's frame for the numbers above.
struct KalDayFrame {
    int minutesPerRow = 30;
    int rowHeight = 20;
    int bandHeight = 0;
    int scrollMinute = 0;

    int RowsPerDay() const { return minutesPerRow > 0 ? 1440 / minutesPerRow : 0; }
    int ScrollRow() const { return minutesPerRow > 0 ? scrollMinute / minutesPerRow : 0; }
    int ScrollOffset() const { return ScrollRow() * rowHeight; }
    int HeaderTop() const { return rowHeight + 2 + bandHeight; }
    int GridTop() const { return 2 * rowHeight + 4 + bandHeight; }
    // y of minute 0.
    int Origin() const { return GridTop() - ScrollOffset(); }
    // y of a minute of the day (truncating).
    int MinuteY(int minute) const { return Origin() + (minutesPerRow > 0 ? rowHeight * minute / minutesPerRow : 0); }
    int RowTop(int row) const { return Origin() + row * rowHeight; }
    // The row under y (not clamped).
    int RowAt(int y) const { return rowHeight > 0 ? (y - GridTop() + ScrollOffset()) / rowHeight : 0; }
    // The minute of an edge's y in the grid, as the drags take it: (y - G + offset) mpr / h.
    int MinuteAt(int y) const
    {
        return rowHeight > 0 ? (y - GridTop() + ScrollOffset()) * minutesPerRow / rowHeight : 0;
    }
};

// The row heights of the event band for the shown events' texts; the empty last row is as
// high as the measuring text. The measuring itself is the caller's (a device context).
class KalTextMeasure {
public:
    virtual ~KalTextMeasure() = default;
    // The height of the text drawn in one line, or broken at its line breaks.
    virtual int TextHeight(const std::string& text) = 0;
};

struct KalBandRow {
    int32_t eventId = 0;   // 0 for the empty last row
    int height = 0;
};

struct KalBand {
    std::vector<KalBandRow> rows;
    int height = 0;   // sum of (row height + 2)
    int RowCount() const { return int(rows.size()); }
    // The top of a row, the band starting at y0.
    int RowTop(int row, int y0) const;
    // The row under y (y0 the band's top); -1 outside the band.
    int RowAt(int y, int y0) const;
};

// The text every row must at least be as high as.
inline const char* const kBandMeasureText = "XXOOWWggff\xD6\xC4\xDC";

KalBand KalLayoutBand(const std::vector<std::pair<int32_t, std::string>>& shownEvents, KalTextMeasure& measure);

// A visible column index under x: x past 50 walks the widths of the visible columns (those
// from the first shown column on); a point on a right edge belongs to that column. -1 when
// none (left of 50 or past the last).
int KalColumnAt(const std::vector<int32_t>& visibleWidths, int x);
// The left edge of the visible column i (50 plus the widths before it).
int KalColumnLeft(const std::vector<int32_t>& visibleWidths, int i);

// The labels of the time column for one row (24-hour or 12-hour form).
struct KalTimeLabel {
    enum Kind { Full, Minutes, Hour } kind = Full;
    std::string left;        // Full: the whole label; Hour: the bold hour
    std::string right;       // Minutes and Hour: the text at x = 25
    bool fillLeft = false;   // Minutes: the left half is face-filled (rows between quarters)
    bool fullHour = false;   // the line starts at x = 0
};
KalTimeLabel KalTimeLabelFor(int minute, int minutesPerRow, bool twelveHour);
