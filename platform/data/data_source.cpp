/*
 * Passes its data set's events on to the controls that observe it. A replaced or destroyed data
 * set is reported as a layout change, with the new data set or nullptr.
 */
#include "platform/data/data_source.h"

#include <algorithm>

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
  if (dataSet_) dataSet_->RemoveObserver(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  // Setting the same data set again changes no registration and sends no event.
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveObserver(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddObserver(this);
  Tell(TDataEvent::deLayoutChange);
}

void TDataSource::AddObserver(TDataSetObserver* observer) {
  // Adding an observer twice still tells it once per event.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TDataSource::RemoveObserver(TDataSetObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TDataSource::DataEvent(TDataSet* dataSet, TDataEvent event) {
  // The destroyed data set is dropped without RemoveObserver, and observers see nullptr.
  if (event == TDataEvent::deDataSetDestroy && dataSet == dataSet_) {
    dataSet_ = nullptr;
    Tell(TDataEvent::deLayoutChange);
    return;
  }
  Tell(event);
}

void TDataSource::Tell(TDataEvent event) {
  // Copies the list so an observer may add or remove observers while being told.
  std::vector<TDataSetObserver*> observers = observers_;
  for (TDataSetObserver* o : observers) o->DataEvent(dataSet_, event);
}
