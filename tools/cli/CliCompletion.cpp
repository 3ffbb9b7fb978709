/*
 * Offers completions for the command line typed so far: the last word is the one under the cursor,
 * and the words before it are parsed into command, positionals and options already given.
 * Candidates come from the option lists, value sources such as the port table and the ID tag
 * range, and from the subcommand's usage and help text, which are parsed here for alternatives and
 * placeholders. A file placeholder yields only the kFiles marker, which passes through unfiltered;
 * every other candidate must start with the current word, ignoring case.
 */
#include "CliCompletion.h"

#include "CliCommands.h"
#include "CliSession.h"
#include "ParameterAccess.h"

#include "link/PortTable.h"
#include "params/ParameterCatalogue.h"

#include <QRegularExpression>

namespace {
// ID tags offered for --id and for a NEW placeholder run from 1 to this.
constexpr int kHighestIdTag = 32;

QStringList Numbers(int first, int last) {
    QStringList out;
    for (int n = first; n <= last; ++n)
        out << QString::number(n);
    return out;
}

QStringList Prefixed(const QString& prefix, const QStringList& words) {
    QStringList out;
    for (const QString& w : words)
        out << prefix + w;
    return out;
}

// A bare '--' is not an option.
bool IsOption(const QString& word) {
    return word.startsWith(QLatin1String("--")) && word.size() > 2;
}

// "--csv=a.txt" and "--csv" both name csv.
QString OptionName(const QString& word) {
    return word.mid(2).section(QLatin1Char('='), 0, 0);
}

// Where the cursor stands: the subcommand, the words it has been given so far outside options
// and the options already given.
struct Line {
    QString command;
    QStringList positionals;
    QStringList options;
    QString valueOf; // the option whose value the word under the cursor is, if any
};

// A value option written without '=' consumes the next word; when that word is the one under the
// cursor, valueOf names the option instead. For before = {read, --id}: command read, options {id},
// valueOf id.
Line Parse(const QStringList& before) {
    Line line;
    for (int i = 0; i < before.size(); ++i) {
        const QString& word = before.at(i);
        if (!IsOption(word)) {
            if (line.command.isEmpty())
                line.command = word;
            else
                line.positionals << word;
            continue;
        }
        const QString name = OptionName(word);
        line.options << name;
        if (TakesValue(name) && !word.contains(QLatin1Char('='))) {
            if (i + 1 == before.size())
                line.valueOf = name;
            ++i;
        }
    }
    return line;
}

// The placeholder a help text shows behind --name ("--out FILE" gives FILE).
QString Placeholder(const QString& name, const QString& command) {
    // Takes the first '--name' followed by a space or '=' and an upper-case word in the command's
    // help text; no match gives an empty placeholder.
    const QRegularExpression re(
        QStringLiteral("--%1[ =]([A-Z][A-Z.=]*)").arg(QRegularExpression::escape(name)));
    return re.match(CliCommands::Help(command)).captured(1);
}

bool NamesFile(const QString& placeholder) {
    return placeholder.contains(QLatin1String("FILE")) || placeholder == QLatin1String("OUT");
}

QStringList DevicePaths() {
    QStringList paths;
    for (int n : CliCommands::PortNumbers())
        paths << PortTable::DevicePath(n);
    return paths;
}

// Ports are offered as table numbers; an option with no known values and no file placeholder gets
// no candidates.
QStringList OptionValues(const QString& name, const QString& command) {
    if (name == QLatin1String("port") || name == QLatin1String("instrument-port")) {
        QStringList ports;
        for (int n : CliCommands::PortNumbers())
            ports << QString::number(n);
        return ports;
    }
    if (name == QLatin1String("id"))
        return Numbers(1, kHighestIdTag);
    if (name == QLatin1String("units"))
        return CliSession::DistanceUnitNames();
    if (name == QLatin1String("temperature"))
        return CliSession::TemperatureUnitNames();
    if (name == QLatin1String("device"))
        return DevicePaths();
    if (NamesFile(Placeholder(name, command)))
        return {QLatin1String(CliCompletion::kFiles)};
    return {};
}

// The usage line's alternatives ("settings save FILE | settings program FILE [--id N]"), each
// as the words it wants outside options after the command ({save, FILE}, {program, FILE}).
// An optional word ("[NAME...]") counts; an optional option group does not.
QList<QStringList> PositionalForms(const QString& usage) {
    QList<QStringList> forms{{}};
    int depth = 0;
    bool skipValue = false;
    bool first = true;
    // Tracing the example above: "settings" is skipped as the command name, save and FILE fill the
    // first form, '|' at depth 0 opens the second, "[--id" raises depth to 1 and, as id takes a
    // value, "N]" is skipped, after which depth is 0 again.
    for (QString token : usage.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        int opened = 0;
        while (token.startsWith(QLatin1Char('['))) {
            token.remove(0, 1);
            ++opened;
        }
        int closed = 0;
        while (token.endsWith(QLatin1Char(']'))) {
            token.chop(1);
            ++closed;
        }
        depth += opened;
        // A '|' inside brackets separates choices of an optional part and opens no new form.
        if (token == QLatin1String("|")) {
            if (depth == 0) {
                forms.append(QStringList());
                first = true;
            }
        } else if (skipValue) {
            skipValue = false;
        } else if (IsOption(token)) {
            skipValue = TakesValue(OptionName(token));
        } else if (first) {
            first = false; // the command's own name
        } else {
            forms.last() << token;
        }
        // Depth drops only after the token is handled, so a token such as "N]" is read at the
        // inner depth.
        depth -= closed;
    }
    return forms;
}

bool IsKeyword(const QString& token) {
    // Lower-case words such as save are literal keywords; upper-case ones are placeholders.
    static const QRegularExpression keyword(QStringLiteral("^[a-z][a-z-]*$"));
    return keyword.match(token).hasMatch();
}

QStringList CatalogueNames() {
    // The catalogue is built anew on every call.
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    QStringList names;
    for (const Setting& s : catalogue)
        names << s.FirmwareName();
    return names;
}

// NAME=VALUE words for write: the names the window edits, then a list-like one's values.
QStringList Assignments(const QString& current) {
    const qsizetype eq = current.indexOf(QLatin1Char('='));
    // Once a name and '=' are typed, that parameter's values are offered behind the same prefix;
    // an unknown name gives nothing, and a leading '=' counts as no name.
    if (eq > 0) {
        const ParameterAccess* p = ParameterAccessTable::Find(current.left(eq));
        return p ? Prefixed(current.left(eq + 1), ParameterAccessTable::Values(*p)) : QStringList();
    }
    QStringList names;
    for (const ParameterAccess& p : ParameterAccessTable::All())
        names << p.name + QLatin1Char('=');
    return names;
}

// A name given once need not be offered again.
QStringList Unused(const QStringList& names, const QStringList& given) {
    QStringList out;
    for (const QString& name : names) {
        // Names are compared without any '=VALUE' part and ignoring case, so a=1 already given
        // hides A=.
        const QString bare = name.section(QLatin1Char('='), 0, 0);
        bool used = false;
        for (const QString& g : given)
            used =
                used || g.section(QLatin1Char('='), 0, 0).compare(bare, Qt::CaseInsensitive) == 0;
        if (!used)
            out << name;
    }
    return out;
}

// What stands for a placeholder of a usage line.
QStringList PlaceholderWords(const QString& token, const Line& line, const QString& current) {
    // Keywords are tested first, and NAME=VALUE before NAME because both start with NAME.
    if (IsKeyword(token))
        return {token};
    if (token.startsWith(QLatin1String("NAME=VALUE")))
        return Unused(Assignments(current), line.positionals);
    if (token.startsWith(QLatin1String("NAME")))
        return Unused(CatalogueNames(), line.positionals);
    if (token == QLatin1String("NEW"))
        return Numbers(1, kHighestIdTag);
    if (NamesFile(token))
        return {QLatin1String(CliCompletion::kFiles)};
    return {};
}

QStringList PositionalWords(const Line& line, const QString& current) {
    const qsizetype at = line.positionals.size();
    QStringList out;
    for (const QStringList& form : PositionalForms(CliCommands::Usage(line.command))) {
        if (form.isEmpty())
            continue;
        bool fits = true;
        // A form fits when each keyword already typed matches; placeholders accept any word.
        for (qsizetype i = 0; i < at && i < form.size(); ++i)
            if (IsKeyword(form.at(i)) && form.at(i) != line.positionals.at(i))
                fits = false;
        const bool repeats = form.last().endsWith(QLatin1String("..."));
        // A form whose words are all given is skipped unless its last word ends in '...', which is
        // then offered again. For "settings program " there is one positional: {save, FILE} fails
        // on save, {program, FILE} offers FILE.
        if (!fits || (at >= form.size() && !repeats))
            continue;
        out << PlaceholderWords(form.at(qMin(at, form.size() - 1)), line, current);
    }
    // Alternatives sharing a placeholder would otherwise list the same words twice.
    out.removeDuplicates();
    return out;
}

QStringList Options(const Line& line) {
    // Options already given are left out, including ones that may be repeated.
    QStringList names = CliCommands::GlobalOptions() + CliCommands::OptionsOf(line.command);
    QStringList out;
    for (const QString& name : names)
        if (!line.options.contains(name))
            out << QStringLiteral("--") + name;
    return out;
}

QStringList StartingWith(const QStringList& words, const QString& current) {
    // The file marker must reach the caller unchanged, whatever the current word is.
    if (words == QStringList{QLatin1String(CliCompletion::kFiles)})
        return words;
    QStringList out;
    for (const QString& w : words)
        if (w.startsWith(current, Qt::CaseInsensitive))
            out << w;
    return out;
}
} // namespace

QStringList CliCompletion::Candidates(const QStringList& words) {
    const QString current = words.isEmpty() ? QString() : words.last();
    const Line line = Parse(words.mid(0, words.size() - 1));
    QStringList all;
    // The order decides: a pending option value comes first, then values after '--name=', then
    // option names for any word starting with '-', then subcommands, then positional words.
    if (!line.valueOf.isEmpty()) {
        all = OptionValues(line.valueOf, line.command);
    } else if (IsOption(current) && current.contains(QLatin1Char('='))) {
        const QString name = OptionName(current);
        const QStringList values = OptionValues(name, line.command);
        // The file marker is returned bare, without the --name= prefix.
        all = values.contains(QLatin1String(kFiles))
                  ? values
                  : Prefixed(QStringLiteral("--%1=").arg(name), values);
    } else if (current.startsWith(QLatin1Char('-'))) {
        all = Options(line);
    } else if (line.command.isEmpty()) {
        all = CliCommands::CommandNames();
    } else {
        all = PositionalWords(line, current);
    }
    return StartingWith(all, current);
}
