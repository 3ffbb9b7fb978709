/*
 * Writes and reads the format-3 text waveform file, and converts plot comments to and from a
 * binary file's comment tail. A text file holds two heading lines and twenty "name = value" lines.
 * Then come the comment lines, closed by a line holding only character 6, then twenty-six more
 * value lines, then one sample per line. TextFormatBytes lays this out, and ParseTextFormat walks
 * it in the same order through ValueLines. Reading refuses what it cannot place, setting `why`,
 * and holds out-of-range numbers to their range with a line in `notes`; either pointer may be
 * null.
 */
#include "waveform/WaveformTextFormat.h"

#include "base/TextFile.h"
#include "core/DisplayTables.h"

#include <QDir>
#include <QStringList>
#include <algorithm>

namespace {
// The comment tail of a binary file, in bytes. A comment box never holds more.
constexpr qsizetype kMaxCommentBytes = 65535;
// The longest trace any sensor sends (95 kHz).
constexpr qsizetype kMaxTextSamples = 1680;
// The writer keeps this character out of the comments, so the first line equal to it ends them.
const QChar kEndOfComments(6);
const QString kSecondLine = QStringLiteral("Data Format Follows");

void Say(QString* why, const QString& text) {
    if (why)
        *why = text;
}

// Each character above U+00FF becomes '?', so the byte count equals the character count, which the
// comment limits rely on.
QByteArray ToBytes(const QString& text) {
    QString copy = text;
    for (QChar& c : copy)
        if (c.unicode() > 0xFF)
            c = QLatin1Char('?');
    return copy.toLatin1();
}

// Every line end, CR LF or a lone CR, becomes LF and NULs are removed: a, CR, b, CR LF, c gives a,
// LF, b, LF, c.
QString Normalised(const QString& comments) {
    QString t = comments;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.remove(QChar(0));
    return t;
}

QString YesNo(bool v) {
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

QString OutputWord(bool currentOutput) {
    return currentOutput ? QStringLiteral("microamps") : QStringLiteral("millivolts");
}

// The lines before the comments (1 to 22) and after them (25 to 50).
QStringList HeadLines(const WaveformFile& file, const QString& path) {
    // The list ends with the bare "Plot Comments = " label, which the reader takes as the
    // twentieth value line, its value empty.
    const WaveformTextFields& t = file.Text;
    const ThresholdSet& th = t.thresholds;
    return {
        QDir::toNativeSeparators(path) + QStringLiteral(", ultrasonic data file for ") +
            DisplayTables::kFamilyLabelInSentence + QStringLiteral(" sensor"),
        kSecondLine,
        QStringLiteral("Data Format = 3"),
        QStringLiteral("Serial Number = ") + t.serialNumber,
        QStringLiteral("Model = ") + t.model,
        QStringLiteral("Preset Temperature Active = ") + YesNo(t.presetTemperatureActive),
        QStringLiteral("Preset Temperature = ") + t.presetTemperature,
        QStringLiteral("Temperature = ") + t.temperature,
        QStringLiteral("Temperature Units = ") + t.temperatureUnits,
        QStringLiteral("User Specified Max Range = ") + t.userSpecMaxRange,
        QStringLiteral("Rep Rate, Pings/Sec = ") + t.repRate,
        QStringLiteral("Thresh1 = ") + PrintedNumber(th.Thresh1),
        QStringLiteral("Thresh2 = ") + PrintedNumber(th.Thresh2),
        QStringLiteral("Thresh3 = ") + PrintedNumber(th.Thresh3),
        QStringLiteral("Thresh4 = ") + PrintedNumber(th.Thresh4),
        QStringLiteral("Thresh2Time = ") + PrintedNumber(th.Thresh2Time),
        QStringLiteral("Thresh3Time = ") + PrintedNumber(th.Thresh3Time),
        QStringLiteral("Thresh4Time = ") + PrintedNumber(th.Thresh4Time),
        QStringLiteral("User Description = ") + t.userDescription,
        QStringLiteral("Range = ") + t.range,
        QStringLiteral("Range Units = ") + t.rangeUnits,
        QStringLiteral("Plot Comments = "),
    };
}

// ReadTail reads these values by position, so a line added, dropped or moved here must be matched
// there and in kTailValueLines and kOutput1Line.
QStringList TailLines(const WaveformTextFields& t) {
    const QString unit = OutputWord(t.currentOutput);
    return {
        QStringLiteral("software version = ") + t.softwareVersion,
        QStringLiteral("firmware version = ") + NumberText(t.firmwareVersion),
        QStringLiteral("Switch Mode = ") + YesNo(t.switchMode),
        QStringLiteral("range1 X 128 inches = ") + NumberText(t.range1),
        QStringLiteral("range2 X 128 inches = ") + NumberText(t.range2),
        unit + QStringLiteral("1 = ") + NumberText(t.output1),
        unit + QStringLiteral("2 = ") + NumberText(t.output2),
        QStringLiteral("no target ") + unit + QStringLiteral(" = ") + NumberText(t.noTargetOutput),
        QStringLiteral("close setpoint X 128 inches = ") + NumberText(t.closeSetpoint),
        QStringLiteral("far setpoint X 128 inches = ") + NumberText(t.farSetpoint),
        QStringLiteral("near distance digital output index = ") + PrintedNumber(t.nearOutputIndex),
        QStringLiteral("mid distance digital output index = ") + PrintedNumber(t.midOutputIndex),
        QStringLiteral("far distance digital output index = ") + PrintedNumber(t.farOutputIndex),
        QStringLiteral("no echo digital output index = ") + PrintedNumber(t.noEchoOutputIndex),
        QStringLiteral("user specified max range X 128 inches = ") + NumberText(t.userMaxRange),
        QStringLiteral("hysteresis = ") + t.hysteresis,
        QStringLiteral("trigger mode index = ") + PrintedNumber(t.triggerModeIndex),
        QStringLiteral("average type index = ") + PrintedNumber(t.averageTypeIndex),
        QStringLiteral("average samples index = ") + PrintedNumber(t.averageSamplesIndex),
        QStringLiteral("no echo time out = ") + t.noEchoTimeout,
        QStringLiteral("sensitivity scheme = ") + t.sensitivityScheme,
        QStringLiteral("self heating correction = ") + PrintedNumber(t.selfHeatingCorrection),
        QStringLiteral("PWMCalVal = ") + PrintedNumber(t.calVal10V),
        QStringLiteral("LockOut = ") + PrintedNumber(t.lockOutLp),
        QStringLiteral("EnabledErrors = ") + PrintedNumber(t.enableErrors),
        QStringLiteral("ErrorIndication = ") + PrintedNumber(t.errors),
    };
}

// Must equal the HeadLines entries after the two heading lines and all TailLines entries.
constexpr int kHeadValueLines = 20; // lines 3 to 22
constexpr int kTailValueLines = 26; // lines 25 to 50
constexpr int kOutput1Line = 5;     // line 30 among those: its unit word stands before the "="

// Reads the value lines of a text file in order, each the text after its first "=", trimmed.
class ValueLines {
public:
    ValueLines(const QStringList& lines, qsizetype from) : m_lines(lines), m_next(from) {}
    // Keeps the text after each line's first "=", so a value may itself contain "=". It returns
    // false at the end of the lines or at a line with no "="; values already read stay appended.
    bool Take(int count, QStringList& values) {
        for (int i = 0; i < count; ++i) {
            if (m_next >= m_lines.size())
                return false;
            const QString& line = m_lines.at(m_next++);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                return false;
            values << line.mid(eq + 1).trimmed();
        }
        return true;
    }
    qsizetype Next() const { return m_next; }
    void Skip(qsizetype to) { m_next = to; }

private:
    const QStringList& m_lines;
    qsizetype m_next;
};

// Only a whole number inside low..high passes: " 4400 " with 0..65535 gives 4400, while "4400.5"
// or 70000 gives nullopt.
std::optional<int32_t> WholeNumber(const QString& text, int32_t low, int32_t high) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Values the drawing does not use are kept when they read as numbers and 0 otherwise, as the
// program's older versions treated them.
int32_t Informational(const QString& text) {
    // " 12 " gives 12 and "n/a" gives 0; only toInt's success decides.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void Note(QStringList* notes, const QString& text) {
    if (notes)
        notes->append(text);
}

// A whole number held to low..high; a number outside is noted as mended, anything else refused.
std::optional<int32_t> HeldNumber(const QString& text, int32_t low, int32_t high,
                                  const QString& what, QStringList* notes) {
    // Parsed as 64-bit so larger values still read and get held. For example, Thresh1 "300" with
    // 0..255 becomes 255 and notes "Thresh1 was 300, outside 0 to 255, and is shown as 255."
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const auto held = static_cast<int32_t>(std::clamp<qlonglong>(value, low, high));
    if (held != value)
        Note(notes, QStringLiteral("%1 was %2, outside %3 to %4, and is shown as %5.")
                        .arg(what)
                        .arg(value)
                        .arg(low)
                        .arg(high)
                        .arg(held));
    return held;
}

// Reads head values 9 to 15. The four levels are held to 0..255 with a note, while a stage time
// outside 0..65535, or any non-number, refuses the file.
bool ReadThresholds(const QStringList& v, ThresholdSet& t, QStringList* notes) {
    int32_t* levels[] = {&t.Thresh1, &t.Thresh2, &t.Thresh3, &t.Thresh4};
    int32_t* times[] = {&t.Thresh2Time, &t.Thresh3Time, &t.Thresh4Time};
    for (int i = 0; i < 4; ++i) {
        const auto n =
            HeldNumber(v.at(9 + i), 0, 255, QStringLiteral("Thresh%1").arg(i + 1), notes);
        if (!n)
            return false;
        *levels[i] = *n;
    }
    for (int i = 0; i < 3; ++i) {
        const auto n = WholeNumber(v.at(13 + i), 0, 65535);
        if (!n)
            return false;
        *times[i] = *n;
    }
    return true;
}

// Expects the twenty-six values in TailLines order and never fails. Text fields are kept as
// written, and numbers that do not read become 0 (a firmware version of "abc" gives 0).
void ReadTail(const QStringList& v, WaveformTextFields& t) {
    t.softwareVersion = v.at(0);
    t.firmwareVersion = Informational(v.at(1));
    // Any case of "true" sets the flag; anything else, unreadable text included, clears it.
    t.switchMode = v.at(2).toUpper() == QLatin1String("TRUE");
    t.range1 = Informational(v.at(3));
    t.range2 = Informational(v.at(4));
    t.output1 = Informational(v.at(5));
    t.output2 = Informational(v.at(6));
    t.noTargetOutput = Informational(v.at(7));
    t.closeSetpoint = Informational(v.at(8));
    t.farSetpoint = Informational(v.at(9));
    t.nearOutputIndex = Informational(v.at(10));
    t.midOutputIndex = Informational(v.at(11));
    t.farOutputIndex = Informational(v.at(12));
    t.noEchoOutputIndex = Informational(v.at(13));
    t.userMaxRange = Informational(v.at(14));
    t.hysteresis = v.at(15);
    t.triggerModeIndex = Informational(v.at(16));
    t.averageTypeIndex = Informational(v.at(17));
    t.averageSamplesIndex = Informational(v.at(18));
    t.noEchoTimeout = v.at(19);
    t.sensitivityScheme = v.at(20);
    t.selfHeatingCorrection = Informational(v.at(21));
    t.calVal10V = Informational(v.at(22));
    t.lockOutLp = Informational(v.at(23));
    t.enableErrors = Informational(v.at(24));
    t.errors = Informational(v.at(25));
}

// Latin-1 maps each byte to one character, so any bytes decode. Example: a, CR LF, b, CR LF splits
// into "a" and "b". Only the one empty piece after the final line end goes, so earlier blank lines
// keep their places and the line numbers in messages match the file.
QStringList SplitLines(const QByteArray& bytes) {
    QString text = QString::fromLatin1(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The last line's end leaves one empty piece behind.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

// NumberText puts a space before non-negative numbers where a minus would stand, and this adds one
// after: 7 gives " 7 " and -7 gives "-7 ". The reader trims both off.
QString PrintedNumber(int64_t value) {
    return NumberText(value) + QLatin1Char(' ');
}

QString NumberText(int64_t value) {
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

// Line ends become CR LF after normalising, so the 65535-byte limit applies to the expanded size.
// For example, 65535 characters with one line break make 65536 bytes and are refused.
std::optional<QByteArray> CommentBytes(const QString& comments, QString* why) {
    QString text = Normalised(comments);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QByteArray bytes = ToBytes(text);
    if (bytes.size() > kMaxCommentBytes) {
        Say(why,
            QStringLiteral("The comments are longer than %1 characters.").arg(kMaxCommentBytes));
        return std::nullopt;
    }
    return bytes;
}

// Reads a binary tail back as comments with LF line ends. NULs are counted for the note before
// Normalised removes them.
std::optional<QString> CommentText(const QByteArray& tail, QString* why, QStringList* notes) {
    const auto notComments = [why] {
        Say(why, QStringLiteral("What follows the samples is not comments."));
        return std::nullopt;
    };
    if (tail.size() > kMaxCommentBytes)
        return notComments();
    if (const qsizetype nuls = tail.count('\0'))
        Note(notes, QStringLiteral("%1 NUL character(s) in the comments were dropped.").arg(nuls));
    // Example: a 40000-byte tail holding 30000 lone LFs normalises to 40000 characters that would
    // save as 70000 bytes, so it is refused below.
    const QString text = Normalised(QString::fromLatin1(tail));
    // Lone CRs and LFs come back as CR LF when the file is saved again: comments that would not
    // fit a tail then are no comments our program wrote.
    if (text.size() + text.count(QLatin1Char('\n')) > kMaxCommentBytes)
        return notComments();
    return text;
}

std::optional<QByteArray> TextFormatBytes(const WaveformFile& file, const QString& path,
                                          QString* why) {
    // The format has a single sample section, so only one trace of 1 to 1680 samples is written.
    if (file.Traces.size() != 1 || file.Traces.front().empty() ||
        static_cast<qsizetype>(file.Traces.front().size()) > kMaxTextSamples) {
        Say(why, QStringLiteral("A text waveform file holds one trace of 1 to %1 samples.")
                     .arg(kMaxTextSamples));
        return std::nullopt;
    }
    if (file.Comments.size() > kMaxCommentBytes) {
        Say(why,
            QStringLiteral("The comments are longer than %1 characters.").arg(kMaxCommentBytes));
        return std::nullopt;
    }
    QStringList lines = HeadLines(file, path);
    QString comments = Normalised(file.Comments);
    // A character 6 in the comments becomes the digit '6', so no comment line can equal the end
    // mark and cut the comments short on reading.
    comments.replace(kEndOfComments, QLatin1Char('6'));
    // Empty comments add no line, where splitting would add a blank one; either way the reader
    // gets empty comments back.
    if (!comments.isEmpty())
        lines << comments.split(QLatin1Char('\n'));
    lines << QString(kEndOfComments);
    lines << TailLines(file.Text);
    for (uint8_t sample : file.Traces.front())
        lines << PrintedNumber(sample);
    QByteArray out;
    for (const QString& line : lines)
        out += ToBytes(line) + TextFile::kLineEnd;
    return out;
}

std::optional<WaveformFile> ParseTextFormat(const QByteArray& bytes, QString* why,
                                            QStringList* notes) {
    const QStringList lines = SplitLines(bytes);
    // The first line only names a path and goes unchecked; a second line without the marker
    // refuses the file.
    if (lines.size() < 2 || !lines.at(1).startsWith(kSecondLine)) {
        Say(why, QStringLiteral("The second line is not \"Data Format Follows\"."));
        return std::nullopt;
    }
    const auto unreadable = [why](const QString& text) {
        Say(why, text);
        return std::nullopt;
    };
    // Reading starts after the two heading lines. The twenty head values include the Data Format
    // line, whose value is not checked, and the empty Plot Comments label.
    ValueLines reader(lines, 2);
    QStringList head;
    if (!reader.Take(kHeadValueLines, head))
        return unreadable(QStringLiteral("A setting line is missing or has no \"=\"."));
    WaveformFile file;
    file.Format = WaveformFileFormat::kText;
    WaveformTextFields& t = file.Text;
    t.serialNumber = head.at(1);
    t.model = head.at(2);
    t.presetTemperatureActive = head.at(3).toUpper() == QLatin1String("TRUE");
    t.presetTemperature = head.at(4);
    t.temperature = head.at(5);
    t.temperatureUnits = head.at(6);
    t.userSpecMaxRange = head.at(7);
    t.repRate = head.at(8);
    if (!ReadThresholds(head, t.thresholds, notes))
        return unreadable(QStringLiteral("A threshold line does not hold a threshold."));
    t.userDescription = head.at(16);
    t.range = head.at(17);
    t.rangeUnits = head.at(18);

    // The comments run from the line after the label to the first line that is exactly the end
    // mark. A line holding character 6 among other text does not end them.
    qsizetype end = reader.Next();
    while (end < lines.size() && lines.at(end) != QString(kEndOfComments))
        ++end;
    if (end >= lines.size())
        return unreadable(QStringLiteral("The comments have no end mark."));
    // Joining with LF gives back the comments as TextFormatBytes split them.
    file.Comments = lines.mid(reader.Next(), end - reader.Next()).join(QLatin1Char('\n'));
    if (const qsizetype nuls = file.Comments.count(QChar(0))) {
        file.Comments.remove(QChar(0));
        Note(notes, QStringLiteral("%1 NUL character(s) in the comments were dropped.").arg(nuls));
    }
    // A file that could not be saved again is not one the program wrote.
    if (file.Comments.size() > kMaxCommentBytes)
        return unreadable(
            QStringLiteral("The comments are longer than %1 characters.").arg(kMaxCommentBytes));
    reader.Skip(end + 1);
    QStringList tail;
    if (!reader.Take(kTailValueLines, tail))
        return unreadable(QStringLiteral("A setting line after the comments is missing or has "
                                         "no \"=\"."));
    ReadTail(tail, t);
    // The unit word precedes "1 = " on the first output line: "microamps1 = 4000" sets
    // currentOutput and "millivolts1 = 5000" clears it.
    t.currentOutput =
        lines.at(end + 1 + kOutput1Line).startsWith(OutputWord(true), Qt::CaseInsensitive);
    file.FWVersion = t.firmwareVersion;

    std::vector<uint8_t> samples;
    // Trailing lines that are empty or only whitespace are dropped so they do not read as samples;
    // a blank line among the samples still refuses the file.
    qsizetype last = lines.size();
    while (last > reader.Next() && lines.at(last - 1).trimmed().isEmpty())
        --last;
    // Checked on the line count before any sample is parsed.
    if (last - reader.Next() > kMaxTextSamples)
        return unreadable(
            QStringLiteral("The file holds more than %1 samples.").arg(kMaxTextSamples));
    QStringList mendedSamples;
    for (qsizetype i = reader.Next(); i < last; ++i) {
        const auto n =
            HeldNumber(lines.at(i), 0, 255, QStringLiteral("The sample on line %1").arg(i + 1),
                       &mendedSamples);
        if (!n)
            return unreadable(QStringLiteral("Line %1 is not a sample (0 to 255).").arg(i + 1));
        samples.push_back(static_cast<uint8_t>(*n));
    }
    // Sample notes are gathered apart and merged. For example, three held samples give the first
    // one's note followed by " 2 more samples were outside 0 to 255 and held to it."
    if (mendedSamples.size() > 1)
        Note(notes, mendedSamples.first() +
                        QStringLiteral(" %1 more samples were outside 0 to 255 and held to it.")
                            .arg(mendedSamples.size() - 1));
    else if (!mendedSamples.isEmpty())
        Note(notes, mendedSamples.first());
    if (samples.empty())
        return unreadable(QStringLiteral("The file holds no samples."));
    file.Traces.push_back(std::move(samples));
    return file;
}
