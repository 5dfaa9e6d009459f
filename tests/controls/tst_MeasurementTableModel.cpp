/*
 * Tests how MeasurementTableModel presents a kiv::MeasurementTable as a Qt item model: its fixed
 * columns and headers, when it resets, what rows a filter leaves, which row is current, and which
 * roles it answers. Each test gets a fresh table, model and QAbstractItemModelTester from init, so
 * the tester checks every signal the model sends while the test runs. The table is loaded or
 * filtered first, and the model only shows the change once it is reset.
 */
#include "MeasurementTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Three CRLF-ended records of comma-separated values; the third has only a type and a name, so its
// later columns read back empty.
const char* const File = "PT,P1,1.5,2,3\r\nCIR,C\xe4,4\r\nPT,P2\r\n";

// Joins the display text of a row's first five columns with '|', an empty field for a missing
// value, e.g. "1|PT|P1|1.5|2" for the first record.
QString RowText(const QAbstractItemModel& model, int row) {
    QStringList values;
    for (int column = 0; column < 5; ++column)
        values << model.index(row, column).data().toString();
    return values.join(u'|');
}

} // namespace

class TestMeasurementTableModel : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        table = std::make_unique<kiv::MeasurementTable>();
        model = std::make_unique<MeasurementTableModel>(*table);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Torn down in reverse order: the tester watches the model, and the model holds a reference to
    // the table.
    void cleanup() {
        tester.reset();
        model.reset();
        table.reset();
    }

    void showsTheVisibleFields() {
        QCOMPARE(model->columnCount(), 28);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), "ROWNO");
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), "TYPE");
        QCOMPARE(model->headerData(27, Qt::Horizontal).toString(), "k2");
        QCOMPARE(model->FieldName(27), "k2");
        QCOMPARE(model->FieldName(28), QString());
        QCOMPARE(model->rowCount(), 0);
    }

    // The disabler and the explicit DisableControls nest two deep; the inner EnableControls leaves
    // one level, so the reset requested in between waits until the disabler's scope ends.
    void loadBracketedByDisableControlsResetsOnce() {
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        {
            ControlsDisabler outer(*model);
            model->DisableControls();
            table->LoadFromBytes(kiv::ByteBuffer(File));
            model->Reset(); // pending: the last resume resets
            model->EnableControls();
            QVERIFY(model->ControlsDisabled());
            QCOMPARE(resets.count(), 0);
        }
        // Leaving the scope drops the last level and sends the deferred reset exactly once.
        QVERIFY(!model->ControlsDisabled());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(RowText(*model, 0), "1|PT|P1|1.5|2");
        // Column 0 numbers the records from 1; the missing fifth field is empty.
        QCOMPARE(RowText(*model, 1), "2|CIR|Cä|4|");
    }

    void filterChangeThenReset() {
        table->LoadFromBytes(kiv::ByteBuffer(File));
        model->Reset();
        table->SetFilter("CIR");
        model->Reset();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(RowText(*model, 0), "2|CIR|Cä|4|");
    }

    // With the "PT" filter the shown rows are records 1 and 3. Record 1 counts shown rows from 0,
    // so it is the second shown row, record number 3; record 2 lies past both shown rows and
    // leaves no current row.
    void currentRecordIsAShownRow() {
        table->LoadFromBytes(kiv::ByteBuffer(File));
        table->SetFilter("PT");
        model->Reset();
        QVERIFY(!model->CurrentRow());
        model->SetCurrentRecord(1);
        QCOMPARE(model->CurrentRow()->RowNo(), 3);
        model->SetCurrentRecord(2);
        QVERIFY(!model->CurrentRow());
    }

    // Only the display role is answered: the edit role and an invalid index both give an invalid
    // QVariant.
    void onlyDisplayTextIsServed() {
        table->LoadFromBytes(kiv::ByteBuffer(File));
        model->Reset();
        QVERIFY(!model->index(0, 1).data(Qt::EditRole).isValid());
        QVERIFY(!model->data(QModelIndex()).isValid());
    }

  private:
    std::unique_ptr<kiv::MeasurementTable> table;
    std::unique_ptr<MeasurementTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

QTEST_MAIN(TestMeasurementTableModel)
#include "tst_MeasurementTableModel.moc"
