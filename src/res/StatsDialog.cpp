// The statistics window: which readings, the two buttons, the summary and
// the Allan table on the left (wide enough for a row of shortest
// round-trip numbers), the log-log plot with its ranges on the right.
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {
namespace {

using plat::CtlKind;
using plat::DlgControl;
using plat::SS_MULTILINE;
using plat::WS_GROUP;
using plat::WS_TABSTOP;

constexpr DlgControl kControls[] = {
    {IDC_STATS_ALL, CtlKind::AutoRadio, "All readings", 7, 6, 70, 10, WS_GROUP | WS_TABSTOP},
    {IDC_STATS_VIEW, CtlKind::AutoRadio, "Only those in the chart's view", 80, 6, 130, 10, WS_TABSTOP},
    {IDC_STATS_COPY, CtlKind::PushButton, "Copy table", 350, 4, 70, 14, WS_TABSTOP},
    {IDC_STATS_SAVE, CtlKind::PushButton, "Save CSV...", 425, 4, 70, 14, WS_TABSTOP},
    {IDC_STATS_SUMMARY, CtlKind::Static, "", 7, 24, 240, 80, SS_MULTILINE},
    {IDC_STATS_TABLE, CtlKind::Static, "", 7, 106, 240, 170, SS_MULTILINE},
    {IDC_STATS_PLOT, CtlKind::PushButton, "", 252, 24, 243, 226, 0},
    {IDC_STATS_TAU_RANGE, CtlKind::Static, "", 252, 254, 243, 10, 0},
    {IDC_STATS_ADEV_RANGE, CtlKind::Static, "", 252, 266, 243, 10, 0},
};

constexpr plat::DlgTemplate kStatsDialog{
    IDD_STATS, "Statistics", 0, 0, 502, 282, 0, true, kControls, {},
};

}  // namespace

const plat::DlgTemplate& StatsDialogTemplate() { return kStatsDialog; }

}  // namespace res
