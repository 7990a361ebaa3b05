// The statistics window: which readings, the two buttons, the summary and
// the Allan table on the left, the log-log plot with its ranges on the right.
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
    {IDC_STATS_COPY, CtlKind::PushButton, "Copy table", 270, 4, 70, 14, WS_TABSTOP},
    {IDC_STATS_SAVE, CtlKind::PushButton, "Save CSV...", 345, 4, 70, 14, WS_TABSTOP},
    {IDC_STATS_SUMMARY, CtlKind::Static, "", 7, 24, 150, 80, SS_MULTILINE},
    {IDC_STATS_TABLE, CtlKind::Static, "", 7, 106, 150, 170, SS_MULTILINE},
    {IDC_STATS_PLOT, CtlKind::PushButton, "", 165, 24, 250, 226, 0},
    {IDC_STATS_TAU_RANGE, CtlKind::Static, "", 165, 254, 250, 10, 0},
    {IDC_STATS_ADEV_RANGE, CtlKind::Static, "", 165, 266, 250, 10, 0},
};

constexpr plat::DlgTemplate kStatsDialog{
    IDD_STATS, "Statistics", 0, 0, 422, 282, 0, true, kControls, {},
};

}  // namespace

const plat::DlgTemplate& StatsDialogTemplate() { return kStatsDialog; }

}  // namespace res
