// Numeric ids of the program's dialogs, controls, menu commands, strings and icon.
#pragma once

namespace res {

// Dialogs, menu, icon.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_LOGGER_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_MENU = 133;
constexpr int IDD_STATS = 140;
constexpr int IDD_MQTT = 150;
constexpr int IDD_GPIB = 160;
constexpr int IDD_INSTRUMENT_NAME = 170;

// Strings.
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDS_CONNECT = 102;
constexpr int IDS_DISCONNECT = 103;
constexpr int IDS_CAPTION = 32778;

// Command id of the about item (its low four bits are zero, as a window-menu
// command's must be).
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Menu commands.
constexpr unsigned ID_FILE_OPEN = 32777;
constexpr unsigned ID_FILE_EXIT = 32781;
constexpr unsigned ID_FILE_SAVE = 32782;
constexpr unsigned ID_FILE_EXPORT_PNG = 32790;
constexpr unsigned ID_FILE_EXPORT_CSV = 32791;
constexpr unsigned ID_ANALYSIS_STATISTICS = 32792;
constexpr unsigned ID_OPTIONS_MQTT = 32810;
constexpr unsigned ID_OPTIONS_RECONNECT = 32793;
constexpr unsigned ID_OPTIONS_GPIB = 32811;
constexpr unsigned ID_VIEW_TIME_AXIS = 32820;
constexpr unsigned ID_FILE_OPEN_SEVERAL = 32821;
// The Instruments menu: the bench of instruments the window records.
constexpr unsigned ID_INSTRUMENT_ADD = 32830;
constexpr unsigned ID_INSTRUMENT_REMOVE = 32831;
constexpr unsigned ID_INSTRUMENT_RENAME = 32832;
constexpr unsigned ID_CONNECT_ALL = 32833;
constexpr unsigned ID_DISCONNECT_ALL = 32834;
constexpr unsigned ID_VIEW_ALL_INSTRUMENTS = 32840;

// Controls of the main dialog.
constexpr int IDC_CHART = 1000;
constexpr int IDC_CONNECT = 1002;
constexpr int IDC_PORT_LIST = 1003;
constexpr int IDC_BAUD_LIST = 1004;
constexpr int IDC_CLEAR_ALL = 1006;
constexpr int IDC_AUTO_Y = 1007;
constexpr int IDC_AUTO_X = 1008;
constexpr int IDC_X_SCROLL = 1009;
constexpr int IDC_DEMO = 1010;
constexpr int IDC_MAXIMUM = 1045;
constexpr int IDC_MINIMUM = 1046;
constexpr int IDC_CURRENT = 1047;
constexpr int IDC_DEVICE_LIST = 1049;
constexpr int IDC_RECORDS = 1050;
constexpr int IDC_MODE_EQUIDISTANT = 1051;
constexpr int IDC_MODE_AVERAGE = 1052;
constexpr int IDC_MODE_PEAK_TO_PEAK = 1053;
constexpr int IDC_HSCROLL = 1054;
// The "Tx" and "Rx" labels: each lamp stands just right of its label.
constexpr int IDC_INSTRUMENTS = 1300;  // the instrument strip (owner-drawn)
constexpr int IDC_TX_LABEL = 1090;
constexpr int IDC_RX_LABEL = 1091;
// The All instruments view: made by the window, not by its template.
constexpr int IDC_STRIPS = 1250;

// Controls of the statistics window.
constexpr int IDC_STATS_ALL = 1100;
constexpr int IDC_STATS_VIEW = 1101;
constexpr int IDC_STATS_COPY = 1102;
constexpr int IDC_STATS_SAVE = 1103;
constexpr int IDC_STATS_SUMMARY = 1104;
constexpr int IDC_STATS_TABLE = 1105;
constexpr int IDC_STATS_PLOT = 1106;
constexpr int IDC_STATS_TAU_RANGE = 1107;
constexpr int IDC_STATS_ADEV_RANGE = 1108;
constexpr int IDC_STATS_KIND = 1120;
constexpr int IDC_STATS_TAUS = 1121;
constexpr int IDC_STATS_CHECKS = 1122;
constexpr int IDC_STATS_ANALYSED = 1123;
constexpr int IDC_STATS_SAVE_PNG = 1124;
constexpr int IDC_STATS_ADD_FILE = 1125;
constexpr int IDC_STATS_REMOVE = 1126;
constexpr int IDC_STATS_DATA = 1127;
constexpr int IDC_STATS_RUN = 1128;
// The labels before the statistics window's lists, which move with them.
constexpr int IDC_STATS_DATA_LABEL = 1129;
constexpr int IDC_STATS_KIND_LABEL = 1130;
constexpr int IDC_STATS_TAUS_LABEL = 1131;
constexpr int IDC_STATS_REMOVE_LABEL = 1132;
constexpr int IDC_STATS_RUN_LABEL = 1133;
// Several instruments: the one analysed, the others drawn over it, what is
// shown (deviations, one against another, the three-cornered hat) and the
// instruments or files it is shown of.
constexpr int IDC_STATS_INSTRUMENT_LABEL = 1134;
constexpr int IDC_STATS_INSTRUMENT = 1135;
constexpr int IDC_STATS_OTHERS = 1136;
constexpr int IDC_STATS_SHOW_LABEL = 1137;
constexpr int IDC_STATS_SHOW = 1138;
constexpr int IDC_STATS_PICK1_LABEL = 1139;
constexpr int IDC_STATS_PICK1 = 1140;
constexpr int IDC_STATS_PICK2_LABEL = 1141;
constexpr int IDC_STATS_PICK2 = 1142;
constexpr int IDC_STATS_PICK3_LABEL = 1143;
constexpr int IDC_STATS_PICK3 = 1144;
constexpr int IDC_STATS_SCATTER = 1145;

// Publishing: the main window's state line and the settings dialog.
constexpr int IDC_MQTT_STATE = 1200;
constexpr int IDC_MQTT_ENABLE = 1201;
constexpr int IDC_MQTT_URL = 1202;
constexpr int IDC_MQTT_NAME = 1203;
constexpr int IDC_MQTT_AUTH = 1204;
constexpr int IDC_MQTT_CAFILE = 1205;
constexpr int IDC_MQTT_FORMAT = 1206;
constexpr int IDC_GPIB_ADDRESS = 1210;
constexpr int IDC_INSTRUMENT_NAME = 1220;

// The axis label statics, in label order: Y bottom to top, X left to right.
constexpr int kAxisLabelCount = 21;
constexpr int kYLabelIds[kAxisLabelCount] = {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031,
                                             1032, 1043, 1033, 1034, 1036, 1037, 1038, 1039, 1040, 1041};
constexpr int kXLabelIds[kAxisLabelCount] = {1077, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066,
                                             1067, 1068, 1069, 1070, 1071, 1072, 1074, 1075, 1076, 1073};

}  // namespace res
