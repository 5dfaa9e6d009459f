#pragma once

#include "DataSet.h"

#include <QFlags>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

enum TFDSortOption : quint8 {
    soNoCase = 1,
    soNullFirst = 2,
    soDescNullLast = 4,
    soDescending = 8,
    soUnique = 16,
    soPrimary = 32,
    soNoSymbols = 64,
};
Q_DECLARE_FLAGS(TFDSortOptions, TFDSortOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFDSortOptions)

class QueryDataSet;

// An index of the query: the fields it sorts by (separated by ";") and how.
class QueryIndex {
  public:
    QString Fields() const { return fields_; }
    void SetFields(const QString& fields);
    QString Name() const { return name_; }
    void SetName(const QString& name);
    TFDSortOptions Options() const { return options_; }
    void SetOptions(TFDSortOptions options);
    bool Active() const { return active_; }
    // Activating needs a name and fields (std::invalid_argument otherwise).
    void SetActive(bool active);
    bool Selected() const;
    // Selecting activates the index and makes it the query's current one; no-op when already so.
    void SetSelected(bool selected);

  private:
    friend class QueryIndexes;
    explicit QueryIndex(QueryDataSet& query) : query_(&query) {}
    void Changed();

    QueryDataSet* query_;
    QString fields_;
    QString name_;
    TFDSortOptions options_;
    bool active_ = false;
};

class QueryIndexes {
  public:
    explicit QueryIndexes(QueryDataSet& query) : query_(query) {}
    int Count() const { return static_cast<int>(items_.size()); }
    QueryIndex* Item(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    // The index whose name equals the text, case ignored; nullptr when none.
    QueryIndex* FindIndex(const QString& name) const;
    // Appends an empty index.
    QueryIndex* Add();

  private:
    QueryDataSet& query_;
    std::vector<std::unique_ptr<QueryIndex>> items_;
};

// A query's result held in memory: named fields, rows of values, and named indexes of which the
// current one (IndexName) orders the rows while it is active and IndexesActive is set.
class QueryDataSet : public DataSet {
    Q_OBJECT
  public:
    explicit QueryDataSet(QObject* parent = nullptr);

    void SetFieldNames(const QStringList& names);
    QStringList FieldNames() const { return fieldNames_; }
    // Appends a record; missing values are null, surplus ones dropped.
    void AppendRecord(const QVariantList& values);
    // The value of a field in the row shown at that position.
    QVariant Value(int row, int column) const;

    bool Active() const override { return active_; }
    void SetActive(bool active);
    QString FieldName(int column) const override;

    QueryIndexes& Indexes() { return indexes_; }
    QString IndexName() const;
    // Makes the index of that name current (none when no index has it).
    void SetIndexName(const QString& name);
    bool IndexesActive() const { return indexesActive_; }
    void SetIndexesActive(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    friend class QueryIndex;
    void IndexChanged(QueryIndex& index);
    // Orders the rows by the current index, or in insertion order when there is none in force.
    void Resort();

    QStringList fieldNames_;
    std::vector<QVariantList> records_;
    std::vector<int> order_; // shown row -> record
    QueryIndexes indexes_;
    QString indexName_;
    QueryIndex* current_ = nullptr;
    bool active_ = false;
    bool indexesActive_ = true;
};
