#pragma once

#include "SelectionText.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <span>
#include <string>

// A table the grid can show: a model whose columns are named fields, with an active flag and the
// record the grid is painting (the "current record" a cell handler reads).
class DataSet : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual bool Active() const = 0;
    // The name of the field a column shows; empty for an invalid column.
    virtual QString FieldName(int column) const = 0;

    int RecordCount() const { return rowCount(); }
    // The record being painted (or -1 when none); the grid sets it before each cell handler call.
    int CurrentRecord() const { return currentRecord_; }
    void SetCurrentRecord(int row) { currentRecord_ = row >= 0 && row < rowCount() ? row : -1; }

    // Selected cells as text to paste elsewhere (kiv::SelectionText): values as the grid shows
    // them, titled with the field names. This one reads every cell through data().
    virtual std::string SelectionText(std::span<const kiv::CellBlock> blocks, bool withTitles) const;
    // The same text in pieces (kiv::SelectionTextPieces), and about how many bytes it takes.
    virtual std::vector<std::string> SelectionTextPieces(std::span<const kiv::CellBlock> blocks, bool withTitles,
                                                         kiv::TextProgress* progress) const;
    virtual uint64_t SelectionTextEstimate(std::span<const kiv::CellBlock> blocks) const;
    // Whether the pieces may be built on another thread while the UI thread leaves the rows be.
    virtual bool BuildsTextAside() const { return false; }

  private:
    int currentRecord_ = -1;
};

// Binds a grid to a data set; the data set stays owned by whoever made it.
class DataSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    ::DataSet* DataSet() const { return dataSet_; }
    void SetDataSet(::DataSet* dataSet) {
        if (dataSet_ == dataSet) return;
        dataSet_ = dataSet;
        emit dataSetChanged();
    }

  signals:
    void dataSetChanged();

  private:
    QPointer<::DataSet> dataSet_;
};
