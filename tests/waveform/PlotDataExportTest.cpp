/*
 * Tests CSV export of plot rows, as lines and as a file. The unit argument picks the distance
 * heading (0 cm, 1 in), and values print with four decimals. The file ends each line with CRLF. A
 * path in a missing folder makes the write return false and fill the error text.
 */
#include "waveform/PlotDataExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
TracePlot TwoRows() {
    TracePlot plot;
    plot.Hidden = false;
    // The second values, 104.0 and 127.3, appear nowhere in the output. 48.123456 prints as
    // 48.1235.
    plot.Rows = {{1, 104.0, 1.0, 1.25, 2.03}, {2, 127.3, 48.123456, 3.921568, 1.67}};
    return plot;
}

TEST(PlotDataCsv, OneLinePerDrawnRowWithTheUnitInTheHeading) {
    const TracePlot plot = TwoRows();
    const QStringList lines = PlotDataCsvLines(plot, 0);
    EXPECT_EQ(lines, (QStringList{"Row,Distance (cm),Signal (V),Threshold (V)",
                                  "1,1.0000,1.2500,2.0300", "2,48.1235,3.9216,1.6700"}));

    QTemporaryDir dir;
    const QString path = dir.filePath("plot.csv");
    ASSERT_TRUE(WritePlotDataCsv(path, plot, 1));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Row,Distance (in),Signal (V),Threshold (V)\r\n"
                                      "1,1.0000,1.2500,2.0300\r\n2,48.1235,3.9216,1.6700\r\n"));
    QString error;
    EXPECT_FALSE(WritePlotDataCsv(dir.filePath("no/such/folder/plot.csv"), plot, 1, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
