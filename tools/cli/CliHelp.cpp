// What `kesta-cli --help` and `kesta-cli COMMAND --help` print.
#include "CliCommands.h"
#include "ParameterNames.h"

namespace {
// Both the overview and every command's page end with this text, so a change to a global option or
// an exit code is made once here. GlobalOptions must list the same six option names, without the
// dashes, for completion.
const char* kGlobal = R"(Global options:
  --port N          the port by its number in the port table (default: the window's port)
  --device PATH     the port by its device (/dev/ttyUSB0, COM3)
  --units U         distances in cm, in, ft or m (default: the window's unit)
  --temperature T   C or F (default: the window's unit)
  --json            machine-readable output (read-type commands)
  --help            this text, or a command's own with COMMAND --help

Exit codes: 0 success, 1 a sensor-level failure (no response, a value that did not take),
2 usage or input errors (bad arguments, a bad file, a value out of range), 3 port errors,
130 Ctrl-C or SIGTERM. A command that writes to a sensor finishes its writes and read-back on
the first Ctrl-C; a second one aborts and names the values already written.
Messages go to stderr; progress only when stderr is a terminal.)";

// One row of the command table. Find compares `name` with the typed command, `usage` is the
// synopsis shown in the overview and by Usage, `text` is the command's own description, and
// `options` are returned by OptionsOf.
struct CommandHelp {
    // Matched exactly and with letter case, so "Read" finds no entry; if two rows shared a name,
    // Find would always return the first.
    const char* name;
    const char* usage;
    // May hold "\n\n" paragraph breaks and indented lines, which are printed as they stand between
    // the usage line and the global options.
    const char* text;
    // Names without "--", and only the command's own: global options are not repeated. That is why
    // compare's --json and serve's --port and --device appear in the usage line but not here.
    QStringList options;
};

// Built once on the first call; a function-local static is initialised only once, even across
// threads. Returning a reference keeps the pointers Find hands out valid for the life of the
// program. The row order is the order of the overview and of CommandNames.
const QList<CommandHelp>& Commands() {
    // A new row here is all that Help, Usage, OptionsOf and CommandNames need to know of a
    // command; no other list in this file has to change.
    static const QList<CommandHelp> commands = {
        {"ports", "ports", "The port table: number, device and whether it can be opened now.", {}},
        {"search",
         "search [--range A-B] [--one]",
         "The window's bus search: every ID tag of the range (default: the window's search "
         "range), or up to the first sensor with --one. Lists each sensor found.",
         {QStringLiteral("range"), QStringLiteral("one")}},
        {"status",
         "status [--id N] [--watch [--interval MS]] [--csv FILE]",
         "Live status: distance, target, temperature, strength, output and errors. --watch "
         "repeats until Ctrl-C, every MS milliseconds (default 220; 0 as fast as the bus "
         "allows). --csv appends one row per reading to FILE, time-stamped, flushed per row.",
         {QStringLiteral("id"), QStringLiteral("watch"), QStringLiteral("interval"),
          QStringLiteral("csv")}},
        {"read",
         "read [--id N] [NAME...]",
         "Parameters by name (all the sensor has, without names), in the window's units; "
         "parameters the window does not edit as stored numbers. Every name the program shows "
         "for a parameter is accepted, in any letter case: the names below, the tooltips' and "
         "settings files' names and the EEPROM dump's.",
         {QStringLiteral("id")}},
        {"write",
         "write [--id N] NAME=VALUE...",
         "Sets parameters in the window's units, checked by the window's limits, then writes "
         "the bytes that differ from what the sensor holds, restarts it, reads them back and "
         "checks every parameter as the window's Program does. "
         "Nothing is written when a value is refused. Each value written is echoed as the "
         "sensor holds it after the read-back, in the units in use. NAME is any name `read` "
         "accepts (see kesta-cli read --help); the ID tag is changed with change-id.",
         {QStringLiteral("id")}},
        {"dump",
         "dump [--id N] [--out FILE] [--raw]",
         "The 256-byte EEPROM as a table of address, byte and the parameter it belongs to; "
         "--raw writes the 256 bytes as they are (to FILE, or stdout). A file is replaced only "
         "when complete.",
         {QStringLiteral("id"), QStringLiteral("out"), QStringLiteral("raw")}},
        {"settings",
         "settings save FILE | settings program FILE [--id N[,N...] | --all]",
         "The window's settings files: save writes the sensor's settings as File > Save "
         "Settings does; program recalls a file as File > Recall Settings does and programs it. "
         "With several ID tags (--id 1,4,7) or --all (every sensor the window's search range "
         "finds) the file goes into each in turn, each checked on its own: a sensor of another "
         "model gets nothing, and one result line per sensor says what it holds.",
         {QStringLiteral("id"), QStringLiteral("all")}},
        {"backup",
         "backup DIR [--name NAME]",
         "Reads every sensor the window's search range finds, once (all 256 EEPROM bytes), and "
         "keeps each one's settings file, raw EEPROM and annotated dump in a new folder "
         "DIR/NAME-YYYYMMDD-HHMMSS (NAME default \"backup\") with manifest.json: program "
         "version, port, time, and per sensor ID tag, model, firmware, serial and part number, "
         "its files and their SHA-256. The folder appears only when complete and checked; a "
         "failure leaves none. Prints the folder's path.",
         {QStringLiteral("name")}},
        {"compare",
         "compare DIR [--against DIR2] [--json]",
         "Compares a backup folder with the sensors on the bus (or with a second backup, "
         "without a bus): sensors are paired by serial number, else by ID tag; for each pair "
         "the parameters that differ, in the window's units, then the sensors missing from the "
         "bus and those not in the backup. Exit 0 when all is equal, 1 when anything differs, 2 "
         "for a folder that is not a usable backup (a file whose SHA-256 does not match the "
         "manifest is named).",
         {QStringLiteral("against")}},
        {"restore",
         "restore DIR [--id N[,N...]] [--yes]",
         "Programs sensors from a backup folder (default: those that differ; --id names backup "
         "ID tags), each through Program's checks and read-back, writing only the bytes that "
         "differ and never the ID tag. A sensor of another model is not written; one whose "
         "serial number is not the backup's (a replaced unit) only with --yes. One line per "
         "sensor; \"restored\" only once the read-back matches. Exit 1 when any sensor was not "
         "restored; a folder that fails its checks is refused whole (exit 2).",
         {QStringLiteral("id"), QStringLiteral("yes")}},
        {"capture",
         "capture [--id N] [--short] [--high-gain] [--csv OUT] [--out FILE] [--text FILE]",
         "One waveform from the sensor (the long ping at low gain unless --short or "
         "--high-gain pick another, where the sensor has it), with the other sensors silenced "
         "around the transfer as the viewer does. Writes the rows the viewer draws for it at "
         "full zoom: row, distance, signal volts and threshold volts (to OUT, or stdout).\n\n"
         "--out FILE and --text FILE capture every trace of the sensor's layout as the viewer's "
         "Refresh does and save them as its Save Data (format 5, 4 or 3 by firmware and model; "
         "\".plot\" is added to a name without extension) and Save Data as Text (\".txt\" is "
         "added unless the name ends in it) do. The rows then go to --csv OUT only, for the trace "
         "--short and --high-gain pick; stdout stays empty. A sensor whose data file format "
         "cannot hold its frequency (210 kHz from firmware 60 on) is refused before it is "
         "captured, and nothing is written. Files are replaced only when complete.",
         {QStringLiteral("id"), QStringLiteral("short"), QStringLiteral("high-gain"),
          QStringLiteral("csv"), QStringLiteral("out"), QStringLiteral("text")}},
        {"waveform",
         "waveform FILE [--csv OUT [--trace N] [--zoom PERCENT] [--extended]] [--text OUT]",
         "A saved waveform data file (any format), recalled as the viewer recalls it; no port "
         "is opened. --csv writes the rows the viewer draws for trace N (0 to 5 with six tabs: "
         "short low, short high, long low, long high gain, short and long combined; 0 short "
         "and 1 long with two; default the tab the viewer shows first: 4 with six tabs, else "
         "0) at PERCENT zoom (5 to 100, default 100), every 95 kHz sample with --extended. "
         "--text writes the viewer's Save Data as Text of the file (\".txt\" is added unless "
         "the name ends in it). One of them or both. A file that cannot be read as waveform data "
         "is exit code 2, with the reason.",
         {QStringLiteral("trace"), QStringLiteral("zoom"), QStringLiteral("extended"),
          QStringLiteral("csv"), QStringLiteral("text")}},
        {"image",
         "image load FILE --factory-code CODE [--id N] | image dump FILE [--id N]",
         "The factory bench's EEPROM tools. load programs an EEPROM image file (\"Name = "
         "value\" lines naming sensor properties, \"ADDRESS_n = byte\" for raw bytes) into the "
         "sensor, restarting it before and after, reads every value back and says how many "
         "were programmed and which did not verify (exit 1). It needs the factory code: the "
         "factory keyword that starts the window in factory mode, a setting supplied with the "
         "factory bench (\"Access/FactoryCode\" in the settings store; never printed). The "
         "whole file is checked first, and one bad line programs nothing (exit 2, naming the "
         "line).\n\n"
         "dump reads all 256 EEPROM bytes and writes the annotated dump: every known location "
         "by name and addresses with its value (words and longs low byte first, the "
         "description in quotes), the rest as \"Address_n value\". The file is replaced only "
         "when the new one is complete, and reported saved only once it reads back.",
         {QStringLiteral("id"), QStringLiteral("factory-code")}},
        {"cetest",
         "cetest --instrument-port M [--samples N | --minutes N] --out FILE.csv",
         "The CE test without a window: searches the bus, writes the CE test configuration to "
         "every sensor found and reads it back, then once a second pings all sensors, reads "
         "each one's range and the outputs of ID tags 1 to 8 through the data-acquisition "
         "instrument on port M, judges them (range 14.76 in +- 2.00, output 5.00 V +- 2.00) and "
         "appends one line per sensor to FILE.csv, as the CE test window does. One line per "
         "sample on stdout; the error log's lines (also kept in the CeTest folder) on stderr. "
         "It runs for N samples, N minutes, or until Ctrl-C or SIGTERM, and always ends after a "
         "whole sample. An existing FILE.csv is never replaced: the next free numbered name "
         "after it is taken (FILE-001.csv, ...) and named on stderr. A sensor whose "
         "configuration does not verify ends the command (exit 1) before the test starts.",
         {QStringLiteral("instrument-port"), QStringLiteral("samples"), QStringLiteral("minutes"),
          QStringLiteral("out")}},
        {"serve",
         "serve --mqtt mqtt://HOST:PORT [--topic PREFIX] [--interval MS] [--ha-discovery] "
         "[--credentials FILE] [--port N | --device PATH]...",
         "The headless gateway: searches each bus named (several --port and --device; default "
         "the window's port), then reads every sensor found, round robin, every MS "
         "milliseconds (default 1000; never faster than the bus allows), and publishes to the "
         "MQTT broker at QoS 1, until SIGTERM or Ctrl-C:\n"
         "  PREFIX/BUS/SERIAL/reading  each reading, the fields of status --json\n"
         "  PREFIX/BUS/SERIAL/info     retained: ID tag, serial number, model, firmware, part "
         "number, description\n"
         "  PREFIX/BUS/SERIAL/status   retained: online, or lost while the sensor does not "
         "answer\n"
         "  PREFIX/BUS/status          retained: online, or offline (also the last will)\n"
         "PREFIX is kesta unless --topic names one; BUS is this machine's name and the "
         "device's (plant7-ttyUSB0). --ha-discovery also publishes Home Assistant's discovery "
         "messages under homeassistant/. A broker that goes away is reconnected with a growing "
         "pause while the buses are still read, keeping the latest reading of each sensor; a "
         "converter that goes away takes its bus offline until it is back and searched again. "
         "A broker that needs a password gets it from --credentials FILE (\"username=NAME\" "
         "and \"password=SECRET\" lines, readable by its owner alone) or from "
         "KESTA_MQTT_USERNAME and KESTA_MQTT_PASSWORD, never from the command line. A broker "
         "that cannot be reached or refuses the credentials at the start is exit code 3, as is "
         "a port that cannot be opened. SIGTERM or Ctrl-C publishes offline and ends with "
         "exit code 0.",
         {QStringLiteral("mqtt"), QStringLiteral("topic"), QStringLiteral("interval"),
          QStringLiteral("ha-discovery"), QStringLiteral("credentials")}},
        {"bundle",
         "bundle OUT [--waveforms] [--readings-log FILE]",
         "A support bundle of the bus, as Help > Save Support Bundle saves it: one .tar.gz with "
         "the program, system and Qt versions, the run options, the settings store and port "
         "table without access codes, and for every sensor the search finds its identity, "
         "latest status, 256 EEPROM bytes and settings file; the link's frames, the "
         "diagnostics log and the last hour of the readings log FILE; bundle.json lists each "
         "file with its SHA-256. --waveforms adds one waveform data file per sensor (each "
         "sensor stops measuring meanwhile). OUT appears only once it is complete and reads "
         "back. Support replays the bus from it in kesta-sim.",
         {QStringLiteral("waveforms"), QStringLiteral("readings-log")}},
        {"change-id",
         "change-id [--id N] NEW",
         "Gives the sensor the ID tag NEW (1 to 32, not used on the bus) and finds it there.",
         {QStringLiteral("id")}},
    };
    // The same list object on every call, never a copy.
    return commands;
}

// Linear search through the table. It returns a pointer into the static list, or null when no
// row's name equals `name` exactly, as for a misspelt or differently cased command.
const CommandHelp* Find(const QString& name) {
    for (const CommandHelp& c : Commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}
} // namespace

// With an empty command it builds the overview: a header, one indented usage line per command in
// table order, a blank line, then kGlobal. With a known command it builds the usage line, the
// text, the parameter names for read and write, then kGlobal. An unknown command returns an empty
// QString, so a caller must test isEmpty rather than print the result.
QString CliCommands::Help(const QString& command) {
    if (command.isEmpty()) {
        QString text = QStringLiteral("Usage: kesta-cli COMMAND [options]\n\nCommands:\n");
        for (const CommandHelp& c : Commands())
            text += QStringLiteral("  %1\n").arg(QLatin1String(c.usage));
        // The added newline leaves a blank line between the last usage line and "Global options:".
        return text + QLatin1Char('\n') + QLatin1String(kGlobal);
    }
    const CommandHelp* c = Find(command);
    // An unknown command yields the empty string rather than the overview.
    if (!c)
        return QString();
    // Stays empty for every command except read and write, so the %3 placeholder adds nothing and
    // the global options follow the text after one blank line.
    QString names;
    // The names come from ParameterNames::HelpLines, one line per parameter. They are joined with
    // a newline plus two spaces, so every line is indented like the first, and a blank line closes
    // the list before kGlobal.
    if (command == QLatin1String("read") || command == QLatin1String("write"))
        names = QStringLiteral("Parameter names (the name read prints, then the other names the "
                               "window, its files and the dump show for it):\n  ") +
                ParameterNames::HelpLines().join(QStringLiteral("\n  ")) + QStringLiteral("\n\n");
    // All four arguments are filled in by one multi-argument arg call. A '%' followed by a digit
    // inside the usage, the text or a parameter name is therefore left as it is, not taken for a
    // later placeholder as chained arg calls would take it.
    return QStringLiteral("Usage: kesta-cli %1\n\n%2\n\n%3%4")
        .arg(QLatin1String(c->usage), QLatin1String(c->text), names, QLatin1String(kGlobal));
}

// The command's own option names, used to offer options on Tab; an unknown command gives an empty
// list, not the global options.
QStringList CliCommands::OptionsOf(const QString& command) {
    const CommandHelp* c = Find(command);
    return c ? c->options : QStringList();
}

// The six options of kGlobal, in a different order and without dashes; every command accepts these
// on top of its own.
QStringList CliCommands::GlobalOptions() {
    return {QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("json"),
            QStringLiteral("help"), QStringLiteral("units"),  QStringLiteral("temperature")};
}

// Names in table order, one per row, used to complete the command word.
QStringList CliCommands::CommandNames() {
    QStringList names;
    for (const CommandHelp& c : Commands())
        names << QLatin1String(c.name);
    return names;
}

// The synopsis alone: "change-id" returns "change-id [--id N] NEW", and an unknown name returns an
// empty string.
QString CliCommands::Usage(const QString& command) {
    const CommandHelp* c = Find(command);
    return c ? QLatin1String(c->usage) : QString();
}
