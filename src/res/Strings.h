// Every text the user reads, in one place: the string table, the message
// texts and captions, and the messages built around a path or a reason.
// Many texts carry leading and trailing blanks; they belong to them.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace res {

// The text of string `id`; empty when the table has no such string.
std::string LoadString(int id);

namespace text {

// Captions.
inline constexpr const char* kWarning = "Warning!";
inline constexpr const char* kWrong = "Wrong!";
inline constexpr const char* kPrompt = "Prompt";

// No port: three situations, each with its own wording (users and scripts know them).
inline constexpr const char* kNoPortAtStart = " COM Port not found. ";  // start-up, before the window
inline constexpr const char* kNoPortChosen = " COM port not found. ";   // Connect with no port chosen
inline constexpr const char* kNoPortLeft = " COM port not found. ";     // the last port has gone

inline constexpr const char* kPortGone = "  COM Port being used disapper or mistake.  ";
inline constexpr const char* kBufferFull = "  COM buffer is full! Datas maybe lost...  ";
inline constexpr const char* kFileCreateWrong = "  File create wrong.  ";
inline constexpr const char* kFailToOpen = " Fail to Open file. ";
inline constexpr const char* kNoDataInFile = "  Datas not found in file.  ";
inline constexpr const char* kSaveNotNeeded = " Save datas not need. ";
inline constexpr const char* kOpenFilter = "File type(*.TXT)|*.TXT||";
// The main window's File > Open: a record file, or the session file of
// instruments recorded together.
inline constexpr const char* kOpenRecordOrSessionFilter = "File type(*.TXT)|*.TXT|Session files(*.INI)|*.INI||";
inline constexpr const char* kPngFilter = "PNG image(*.png)|*.png||";
inline constexpr const char* kCsvFilter = "CSV file(*.csv)|*.csv||";
inline constexpr const char* kNothingToExport = " No readings to export. ";
inline constexpr const char* kStatsCaption = "Statistics";
inline constexpr const char* kStatsComputing = "Computing...";
// Maximum and Minimum follow the chart's view, not the whole recording.
inline constexpr const char* kMaximumTip = "The largest reading in the chart's view (zoom or pan to change the view)";
inline constexpr const char* kMinimumTip = "The smallest reading in the chart's view (zoom or pan to change the view)";

// The texts the program shows in Chinese alone, with what they
// say in English. They are shown through Readable and ReadableCaption.
struct Bilingual {
    const char* chinese;
    const char* english;
};
inline constexpr Bilingual kExitQuestion{"  确定要退出! ", "Exit Quillon?"};
inline constexpr Bilingual kExitCaption{"提示", "Prompt"};
inline constexpr Bilingual kDemoNote{
    "注意: 演示过程的输入数据由数学函数产生,\r\n除没有数据写入磁盘文件外,\r\n其他与正常无异.",
    "Note: in the demo the readings come from a mathematical function; nothing is written to a file, "
    "all else works as usual."};
inline constexpr Bilingual kOutOfMemory{"  内存不足!  ", "Not enough memory for the chart."};
inline constexpr Bilingual kOutOfMemoryCaption{"警告!", "Warning!"};

// Whether the user reads messages in Chinese: the message locale (LC_ALL,
// else LC_MESSAGES, else LANG, the first one set) starts with "zh".
bool ChineseMessages();
// A Chinese-only text as this user should see it: as it stands under a
// Chinese locale, else followed by a line in English; a caption gets the
// English words on the same line.
std::string Readable(Bilingual text);
std::string ReadableCaption(Bilingual caption);

inline constexpr const char* kDemo = "Demo";
inline constexpr const char* kStopDemo = "Stop Demo";

// The single-instance lock is held by a process that does not answer as
// Quillon: which lock, what was found, and what to do.
std::string InstanceLockHeld(const std::string& lockPath, const std::string& detail);
// The running instance refused the file handed to it.
std::string HandOverRefused(const std::string& path);

// " Datas have been saved to file " PATH "".
std::string SavedTo(const std::string& path);
// " Cannot write " PATH ": " REASON.
std::string CannotWrite(const std::string& path, const std::string& reason);
// After an export of fewer readings than the recording or file holds.
std::string ExportedPart(std::int64_t exported, std::int64_t held, std::int64_t capacity);
// The caption while a record file is being written.
std::string SavingCaption(const std::string& fileName);
// The caption after a record file was opened.
std::string OpenedCaption(const std::string& fileName);
// Connect finds no port by the name in the port list: the short text, then
// which name (`typed`, COM `number` when it reads as one, at `device`) and why.
std::string PortNotFound(const std::string& typed, unsigned number, const std::string& device);
// The port in use went away: the short text, then which port and what
// became of the record file (`filePath`; empty when none was open).
std::string PortGone(const std::string& portLabel, const std::string& filePath);
// A port that cannot be used: where (port and device) and why.
std::string PortCannotOpen(const std::string& where, const std::string& reason);
// "3 lines from the GPIB adapter while nothing was read, skipped".
std::string GpibStrayLines(std::uint64_t lines);
// Connect with a GPIB address and a Device that only talks on its own.
std::string GpibNeedsQuery(unsigned address, const std::string& device);
// Two instruments of the window at one GPIB address behind one adapter.
std::string GpibAddressTaken(unsigned address, const std::string& port, const std::string& other);
// Connect with a tcp:// text that is no network port.
std::string NetworkPortWrong(const std::string& typed, const std::string& why);
// The port list's tooltip of the network port it remembers.
inline constexpr const char* kNetworkPortTip =
    "the instrument on the network last recorded from; type tcp://HOST[:PORT] for another";
// An instrument profile that cannot be used, at Connect: where and why.
std::string ProfileRefused(const std::string& name, const std::string& why);
// Queries the instrument left unanswered: "3 queries unanswered".
std::string QueriesUnanswered(unsigned long long count);
// Answers that came after their query was given up: "2 answers came late".
std::string LateAnswers(unsigned long long count);
// The spacing of the queries while the instrument does not answer.
std::string AskingLessOften(const std::string& seconds);
// Lines of one or two characters taken for stray bytes on the line.
std::string ShortLinesSkipped(unsigned long long count);
// A record file that cannot be made at Connect: its full path and why.
std::string FileCreateFailed(const std::string& path, const std::string& reason);
// A file that File > Open cannot read: kFailToOpen, then where and why.
std::string FailToOpen(const std::string& path, const std::string& reason);
// A session file that cannot be shown: where and why; nothing was changed.
std::string SessionFileRefused(const std::string& path, const std::string& reason);
// Record files a session file lists that could not be read, one "PATH: reason" a line; the others are shown.
std::string SessionFilesUnread(const std::vector<std::string>& lines);
// The caption while the All instruments view shows a session file.
std::string SessionCaption(const std::string& sessionFileName);
// A record file that can no longer be written.
std::string RecordFileFailed(const std::string& path, const std::string& reason);
// The record file was removed while recording; its lines went to `newPath`.
std::string RecordFileMoved(const std::string& lostPath, const std::string& newPath);
// The same, when no new file could take them.
std::string RecordFileLost(const std::string& lostPath, const std::string& reason);
// After a record file failed, a new one takes the readings; `gap` says what
// is in no file (RecordGapText).
std::string RecordFileResumed(const std::string& newPath, const std::string& gap);
// A record file not named after its own second (`why`: every name taken).
std::string RecordFileNamed(const std::string& why);
// File > Open (or a file handed over) while recording: the chart shows
// `opened`, and the recording goes on into `recordFile` unseen.
std::string OpenedWhileRecording(const std::string& opened, const std::string& recordFile);
// The caption then.
std::string OpenedWhileRecordingCaption(const std::string& openedName, const std::string& recordName);
// The buffer-full warning of the headless recorder, with what was dropped.
std::string BufferFullDetail(unsigned limit);
// After File > Open: lines that were no records.
std::string LinesSkipped(unsigned long long count);

// The bench of instruments.
std::string TooManyInstruments(std::size_t max);
inline constexpr const char* kNoRoomForInstrument =
    "No memory is left for another instrument's readings: it cannot be added.";
inline constexpr const char* kLastInstrumentStays = "The window records at least one instrument: it stays.";
// Remove instrument while it records: its file is kept.
std::string RemoveRecordingInstrument(const std::string& file);
// Connect with a port another instrument of the bench records from.
std::string PortUsedByInstrument(const std::string& port, const std::string& other);
// Connect for an instrument with no port chosen (the Connect button's tooltip says it too).
inline constexpr const char* kChoosePortFirst = "No port is chosen for this instrument: pick one in the PC list first.";
// The files of Disconnect all.
std::string SavedToFiles(const std::vector<std::string>& paths);
// Rename to a name another instrument has.
std::string NameTaken(const std::string& name);

// Where the chart says that it takes no more samples.
inline constexpr const char* kChartFull = "chart full: later readings are recorded but not drawn";

}  // namespace text
}  // namespace res
