// One instrument of the window's bench: its acquisition, the readings it
// has while another is shown, its settings, and what the window shows of it
// (caption, tooltips, counts) while it is not the one being handled.
//
// The window's handlers work on "the current instrument": the dialog's
// members (m_acq, m_connectedPort, m_szViewedFile...) hold the current one's
// state, and every other instrument keeps its own here (Parked). Making
// another instrument current swaps the two, so one instrument's handlers
// run unchanged for any of them; what they show reaches the screen only for
// the instrument the window shows.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/Acquisition.h"
#include "chart/PlotStore.h"
#include "records/CsvExport.h"
#include "records/LocalTime.h"

struct CInstrumentSlot {
    explicit CInstrumentSlot(int nId) : id(nId) {}
    CInstrumentSlot(const CInstrumentSlot&) = delete;
    CInstrumentSlot& operator=(const CInstrumentSlot&) = delete;

    // Stable for the slot's life: its timers and its port's notifications carry it.
    const int id;
    CAcquisition acq;
    // Its readings while another instrument is shown (the chart holds them
    // while it is shown: null then).
    std::unique_ptr<CPlotStore> store;

    // Settings: what the top row shows for it, and the options of its own.
    std::string name;      // as the user named it (empty: "Instrument N")
    std::string portText;  // the port list's text (COM3, tcp://...), empty: none chosen
    int baudItem = 3;      // the baud list's item ("9600 bps")
    std::string device;    // the Device list's profile name
    std::optional<unsigned> gpib;  // GPIB address behind an adapter, none: a plain port

    // The dialog's per-instrument members while another is current.
    struct Parked {
        std::uint32_t connectedPort = 0;
        std::uint32_t chosenPort = 0;
        std::string autoPort, chosenNetwork;
        std::string recordsTip, unansweredSince, portStatus, caption;
        std::uint64_t shortLines = 0;
        CivilDate storeDay{}, recordingDay{};
        bool storeOfRecording = false;
        std::vector<LocalTimeStep> openedFileSteps;
        std::string viewedFile, publishState, publishTip;
        bool reconnect = false;
    } parked;

    // The last reading, for the instrument strip.
    std::optional<double> lastReading;
};
