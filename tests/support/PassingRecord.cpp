#include "support/PassingRecord.h"

namespace pole::test {

Inspection passingRecord(Inspection record) {
    record.header.jobNumber = "J-1";
    record.header.inspector = "Dana Reyes";
    record.header.weather = "Clear";
    record.header.mapNumber = "M-7";
    record.poleNumber = "P-100";
    record.fields["vintage"] = "1975";
    record.fields["species"] = "SP";
    record.fields["preservative"] = "CR";
    record.fields["class"] = "3";
    record.fields["height"] = "40";
    record.fields["original"] = "40";
    record.inspectionMethods = {"Sound"};
    return record;
}

}  // namespace pole::test
