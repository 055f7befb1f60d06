#pragma once
// TDataSource: joins a data set to the controls that show it. Controls observe the data
// source; it passes on what its data set tells it, and tells them when the data set is
// replaced or destroyed (DataEvent with the new data set, nullptr when there is none).

#include <vector>

#include "platform/data/data_set.h"

class TDataSource : public TDataSetObserver {
 public:
  explicit TDataSource(TDataSet* dataSet = nullptr);
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);

  void AddObserver(TDataSetObserver* observer);
  void RemoveObserver(TDataSetObserver* observer);

  void DataEvent(TDataSet* dataSet, TDataEvent event) override;

 private:
  void Tell(TDataEvent event);
  TDataSet* dataSet_ = nullptr;
  std::vector<TDataSetObserver*> observers_;
};
