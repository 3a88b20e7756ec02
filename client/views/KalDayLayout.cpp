/*
 * Computes the positions the day view draws and hit-tests, from plain numbers and without a
 * window. Appointments are grouped into clusters, given columns inside each cluster, and then
 * turned into pixels. The remaining functions work out scroll ranges, the event band, calendar
 * columns and time labels, each from its arguments alone.
 */
#include "KalDayLayout.h"

#include <cstdio>

namespace {

bool Overlap(const KalMinuteSpan& a, const KalMinuteSpan& b)
{
    // Both comparisons are strict, so 540-600 and 600-660 do not overlap.
    return b.end > a.start && b.start < a.end;
}

// First fit and widening for the cluster [first, last].
void AssignCluster(const std::vector<KalMinuteSpan>& spans, size_t first, size_t last, std::vector<KalColumnBox>& boxes)
{
    int n = 1;
    for (size_t a = first; a <= last; ++a) {
        KalColumnBox& box = boxes[a];
        box.column = 0;
        box.spanEnd = 1;
        for (size_t b = first; b < a;) {
            if (boxes[b].column == box.column && Overlap(spans[a], spans[b])) {
                ++box.column;
                ++box.spanEnd;
                // After a move to the next column the search starts over, because a member already
                // passed may stand in the new column. spanEnd stays column + 1 throughout this
                // pass.
                b = first;
                continue;
            }
            ++b;
        }
        if (box.spanEnd > n)
            n = box.spanEnd;
    }
    for (size_t a = first; a <= last; ++a) {
        KalColumnBox& box = boxes[a];
        // Each box first reaches to the last column and is then cut back by overlapping members on
        // its right. Those on its left end at or before its column and fail the spanEnd test. With
        // 540-720, 540-600, 540-600 and 630-690, the last one sits in column 1 of 3 and widens to
        // span end 3.
        box.spanEnd = n;
        box.columns = n;
        for (size_t b = first; b <= last; ++b) {
            if (b == a)
                continue;
            const KalColumnBox& other = boxes[b];
            if (Overlap(spans[a], spans[b]) && box.column < other.spanEnd && box.spanEnd > other.column)
                box.spanEnd = other.column;
        }
    }
}

}   // namespace

std::vector<KalColumnBox> KalAssignColumns(const std::vector<KalMinuteSpan>& spans)
{
    std::vector<KalColumnBox> boxes(spans.size());
    size_t first = 0;
    while (first < spans.size()) {
        int end = spans[first].end;
        size_t last = first;
        // The end grows with the members: 540-720, 600-630 and 690-750 form one cluster, and a
        // start at 750 opens the next. This holds only for spans sorted by start.
        while (last + 1 < spans.size() && spans[last + 1].start < end) {
            ++last;
            if (spans[last].end > end)
                end = spans[last].end;
        }
        AssignCluster(spans, first, last, boxes);
        first = last + 1;
    }
    return boxes;
}

std::vector<KalColumnBox> KalLayoutColumns(const std::vector<KalMinuteSpan>& spans, int x, int width)
{
    std::vector<KalColumnBox> boxes = KalAssignColumns(spans);
    for (KalColumnBox& box : boxes) {
        int n = box.columns;
        // For x = 50, width = 150 and n = 2, w is (150 - 18) / 2 = 66; the boxes run from 60 to
        // 126 and from 129 to 195. n is at least 1, so the division is defined.
        int w = (width - (3 * n + 12)) / n;
        if (w < 0)
            w = 0;
        box.left = x + 10 + box.column * (w + 3);
        box.right = box.left + (box.spanEnd - box.column) * (w + 3) - 3;
    }
    return boxes;
}

int32_t KalColumnWidths::Get(int32_t kalId) const
{
    for (const auto& [id, width] : m_widths)
        if (id == kalId)
            return width;
    return kDefault;
}

void KalColumnWidths::Set(int32_t kalId, int32_t width)
{
    if (width < kMinimum)
        width = kMinimum;
    for (auto& [id, w] : m_widths)
        if (id == kalId) {
            // A known id keeps its place in the list; only a new one goes to the head.
            w = width;
            return;
        }
    m_widths.insert(m_widths.begin(), {kalId, width});
}

KalScrollRange KalVerticalScrollRange(int minutesPerRow, int rowHeight, int clientHeight, int bandHeight, int scrollRow)
{
    KalScrollRange range;
    if (minutesPerRow <= 0 || rowHeight <= 0)
        return range;
    int total = (1440 / minutesPerRow) * rowHeight;
    int available = clientHeight - (2 * rowHeight + 4) - bandHeight;
    if (available >= 0 && total > available) {
        // With 30 minutes per row, row height 20, client height 500 and band 22, total is 960 and
        // available 434, so k = 526 / 20 + 1 = 27 and the last scroll minute is 810.
        int k = (total - available) / rowHeight + 1;
        range.maxScrollMinute = k * minutesPerRow;
        range.maximum = k;
    }
    if (scrollRow > range.maximum)
        range.maximum = scrollRow;
    return range;
}

int KalHorizontalScrollMaximum(const std::vector<int32_t>& shownWidths, int clientWidth, int firstColumn)
{
    int sum = 0, notFitting = 0, fitting = 0;
    for (auto it = shownWidths.rbegin(); it != shownWidths.rend(); ++it) {
        sum += *it;
        if (sum < clientWidth - 50)
            ++fitting;
        else
            ++notFitting;
    }
    // When not even the rightmost column fits, one less is taken, so that scrolling to the end
    // still leaves that column shown. An empty list would give -1 and is raised to 0.
    int maximum = fitting == 0 ? notFitting - 1 : notFitting;
    if (maximum < 0)
        maximum = 0;
    if (firstColumn > maximum)
        maximum = firstColumn;
    return maximum;
}

int KalBand::RowTop(int row, int y0) const
{
    int y = y0;
    for (int i = 0; i < row && i < RowCount(); ++i)
        y += rows[size_t(i)].height + 2;
    return y;
}

int KalBand::RowAt(int y, int y0) const
{
    int rest = y - y0;
    if (rest < 0 || rest >= height)
        return -1;
    for (int i = 0; i < RowCount(); ++i) {
        // The 2 pixels below a row count as part of it, matching the steps of RowTop.
        if (rest < rows[size_t(i)].height + 2)
            return i;
        rest -= rows[size_t(i)].height + 2;
    }
    return -1;
}

KalBand KalLayoutBand(const std::vector<std::pair<int32_t, std::string>>& shownEvents, KalTextMeasure& measure)
{
    KalBand band;
    int m = measure.TextHeight(kBandMeasureText);
    for (const auto& [id, text] : shownEvents) {
        int height = measure.TextHeight(text);
        if (height < m)
            height = m;
        band.rows.push_back({id, height});
        band.height += height + 2;
    }
    // The empty last row carries id 0 and the minimum height. With m = 16 and texts of 14 and 30,
    // the rows are 16, 30 and 16 high and the band is 18 + 32 + 18 = 68.
    band.rows.push_back({0, m});
    band.height += m + 2;
    return band;
}

int KalColumnAt(const std::vector<int32_t>& visibleWidths, int x)
{
    if (x < 50)
        return -1;
    int rest = x - 50;
    for (size_t i = 0; i < visibleWidths.size(); ++i) {
        // With widths 150 and 100, x = 200 still belongs to column 0 and x = 201 to column 1.
        if (rest <= visibleWidths[i])
            return int(i);
        rest -= visibleWidths[i];
    }
    return -1;
}

int KalColumnLeft(const std::vector<int32_t>& visibleWidths, int i)
{
    int x = 50;
    for (int k = 0; k < i && k < int(visibleWidths.size()); ++k)
        x += visibleWidths[size_t(k)];
    return x;
}

KalTimeLabel KalTimeLabelFor(int minute, int minutesPerRow, bool twelveHour)
{
    KalTimeLabel label;
    int hour = minute / 60, min = minute % 60;
    label.fullHour = min == 0;
    char text[16];
    if (minutesPerRow > 30) {
        label.kind = KalTimeLabel::Full;
        // Noon and midnight are handled first, since hour % 12 would show both as 00.
        if (twelveHour && min == 0 && hour == 12)
            label.left = "12 PM";
        else if (twelveHour && min == 0 && hour == 0)
            label.left = "12 AM";
        else {
            snprintf(text, sizeof text, "%02d:%02d", twelveHour ? hour % 12 : hour, min);
            label.left = text;
        }
        return label;
    }
    if (min != 0) {
        label.kind = KalTimeLabel::Minutes;
        snprintf(text, sizeof text, "%02d", min);
        label.right = text;
        // At 15 minutes per row, 30 and 45 are filled but 15 is not; at 30 per row nothing is.
        label.fillLeft = minutesPerRow < 30 && min != minutesPerRow;
        return label;
    }
    label.kind = KalTimeLabel::Hour;
    // Hours 0 and 12 both show as 12, and 13 shows as 01.
    int shown = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    snprintf(text, sizeof text, "%02d", shown);
    label.left = text;
    if (twelveHour && hour == 0)
        label.right = "AM";
    else if (twelveHour && hour == 12)
        label.right = "PM";
    else
        label.right = "00";
    return label;
}
