// The statistics window: which readings and what they are (frequency or
// phase), the kind of deviation, its taus and the run, the buttons; the
// summary, the readings analysed and the data checks on the left, the
// log-log plot on the right, the table across the bottom (a fixed-width
// font, so its columns line up). The window lays these out for itself as
// its size allows (StatsDlgLayout); the template gives each control its
// size and the window its first size.
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {
namespace {

using plat::CBS_DROPDOWNLIST;
using plat::CtlKind;
using plat::DlgControl;
using plat::ES_AUTOHSCROLL;
using plat::ES_MULTILINE;
using plat::ES_READONLY;
using plat::SS_CENTERIMAGE;
using plat::SS_FIXEDFONT;
using plat::WS_GROUP;
using plat::WS_TABSTOP;

// The lists choose; nothing is typed into them.
constexpr unsigned kList = CBS_DROPDOWNLIST | WS_TABSTOP;
// The texts the window writes: read, selected and copied, scrolled when longer than their box.
constexpr unsigned kReadOnly = ES_MULTILINE | ES_READONLY | WS_TABSTOP;

constexpr DlgControl kControls[] = {
    {IDC_STATS_ALL, CtlKind::AutoRadio, "All readings", 7, 6, 62, 10, WS_GROUP | WS_TABSTOP},
    {IDC_STATS_VIEW, CtlKind::AutoRadio, "Only those in the chart's view", 72, 6, 120, 10, WS_TABSTOP},
    {IDC_STATS_DATA_LABEL, CtlKind::Static, "Data:", 200, 6, 22, 10, SS_CENTERIMAGE},
    {IDC_STATS_DATA, CtlKind::ComboBox, "", 224, 4, 60, 40, WS_GROUP | kList},
    {IDC_STATS_KIND_LABEL, CtlKind::Static, "Deviation:", 7, 24, 40, 10, SS_CENTERIMAGE},
    {IDC_STATS_KIND, CtlKind::ComboBox, "", 48, 22, 130, 120, kList},
    {IDC_STATS_TAUS_LABEL, CtlKind::Static, "Taus:", 186, 24, 22, 10, SS_CENTERIMAGE},
    {IDC_STATS_TAUS, CtlKind::ComboBox, "", 210, 22, 60, 80, kList},
    {IDC_STATS_REMOVE_LABEL, CtlKind::Static, "Take out:", 278, 24, 34, 10, SS_CENTERIMAGE},
    {IDC_STATS_REMOVE, CtlKind::ComboBox, "", 314, 22, 90, 80, kList},
    {IDC_STATS_RUN_LABEL, CtlKind::Static, "Run:", 410, 24, 18, 10, SS_CENTERIMAGE},
    {IDC_STATS_RUN, CtlKind::ComboBox, "", 430, 22, 56, 80, kList},
    {IDC_STATS_ADD_FILE, CtlKind::PushButton, "Add record file...", 490, 21, 80, 14, WS_TABSTOP},
    {IDC_STATS_COPY, CtlKind::PushButton, "Copy table", 362, 4, 60, 14, WS_TABSTOP},
    {IDC_STATS_SAVE, CtlKind::PushButton, "Save CSV...", 426, 4, 60, 14, WS_TABSTOP},
    {IDC_STATS_SAVE_PNG, CtlKind::PushButton, "Save plot as PNG...", 490, 4, 80, 14, WS_TABSTOP},
    {IDC_STATS_SUMMARY, CtlKind::Edit, "", 7, 42, 200, 92, kReadOnly | ES_AUTOHSCROLL},
    {IDC_STATS_ANALYSED, CtlKind::Static, "", 7, 136, 200, 10, 0},
    {IDC_STATS_CHECKS, CtlKind::Edit, "", 7, 150, 200, 88, kReadOnly},
    {IDC_STATS_PLOT, CtlKind::PushButton, "", 212, 40, 358, 200, 0},
    {IDC_STATS_TABLE, CtlKind::Edit, "", 7, 244, 563, 120, kReadOnly | ES_AUTOHSCROLL | SS_FIXEDFONT},
    // Shown only with more than one instrument (or a file added): one
    // instrument's window is the window it always was.
    {IDC_STATS_INSTRUMENT_LABEL, CtlKind::Static, "Instrument:", 7, 6, 40, 10, SS_CENTERIMAGE},
    {IDC_STATS_INSTRUMENT, CtlKind::ComboBox, "", 48, 4, 80, 80, kList},
    {IDC_STATS_OTHERS, CtlKind::AutoCheckBox, "Others too", 7, 6, 52, 10, WS_TABSTOP},
    {IDC_STATS_SHOW_LABEL, CtlKind::Static, "Show:", 7, 6, 22, 10, SS_CENTERIMAGE},
    {IDC_STATS_SHOW, CtlKind::ComboBox, "", 30, 4, 76, 60, kList},
    {IDC_STATS_PICK1_LABEL, CtlKind::Static, "Y:", 7, 6, 10, 10, SS_CENTERIMAGE},
    {IDC_STATS_PICK1, CtlKind::ComboBox, "", 18, 4, 80, 80, kList},
    {IDC_STATS_PICK2_LABEL, CtlKind::Static, "X:", 7, 6, 10, 10, SS_CENTERIMAGE},
    {IDC_STATS_PICK2, CtlKind::ComboBox, "", 18, 4, 80, 80, kList},
    {IDC_STATS_PICK3_LABEL, CtlKind::Static, "C:", 7, 6, 10, 10, SS_CENTERIMAGE},
    {IDC_STATS_PICK3, CtlKind::ComboBox, "", 18, 4, 80, 80, kList},
    {IDC_STATS_SCATTER, CtlKind::PushButton, "", 212, 40, 358, 200, 0},
};

constexpr const char* const kKinds[] = {
    "ADEV (Allan)",          "OADEV (overlapping Allan)",    "MDEV (modified Allan)",
    "TDEV (time deviation)", "HDEV (Hadamard)",              "OHDEV (overlapping Hadamard)",
    "TOTDEV (total)",        "MTOTDEV (modified total)",     "TTOTDEV (time total)",
    "HTOTDEV (Hadamard total)", "MTIE (max. time error)",    "TIE rms (time error)",
};
constexpr const char* const kTaus[] = {"octave", "decade", "all"};
constexpr const char* const kRemove[] = {"nothing", "drift", "outliers", "drift and outliers"};
// What the readings are: a counter's frequency, or a time-interval counter's phase (s).
constexpr const char* const kData[] = {"frequency", "phase"};
// Filled with the record's runs once they are known.
constexpr const char* const kRuns[] = {"1"};
// The deviations of the instrument analysed (and others over it), one
// instrument against another, each of three instruments' own deviation.
constexpr const char* const kShow[] = {"deviation", "scatter", "3-cornered hat"};
// Filled with the instruments and the files added.
constexpr const char* const kNoInstruments[] = {""};
constexpr plat::ComboItems kCombos[] = {{IDC_STATS_KIND, kKinds},
                                        {IDC_STATS_TAUS, kTaus},
                                        {IDC_STATS_REMOVE, kRemove},
                                        {IDC_STATS_DATA, kData},
                                        {IDC_STATS_RUN, kRuns},
                                        {IDC_STATS_SHOW, kShow},
                                        {IDC_STATS_INSTRUMENT, kNoInstruments},
                                        {IDC_STATS_PICK1, kNoInstruments},
                                        {IDC_STATS_PICK2, kNoInstruments},
                                        {IDC_STATS_PICK3, kNoInstruments}};

constexpr plat::DlgTemplate kStatsDialog{
    IDD_STATS, "Statistics", 0, 0, 577, 370, 0, true, kControls, kCombos,
};

}  // namespace

const plat::DlgTemplate& StatsDialogTemplate() { return kStatsDialog; }

}  // namespace res
