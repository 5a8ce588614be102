/*
 * Keeps a model of the protocol's record, updated from the bytes each exchange read, and compares
 * it with the protocol object. Apply takes the request letter and the read bytes, decides success
 * by the frame and field rules of Reference, and stores fields only from a valid frame. Difference
 * reports the first field that disagrees in a fixed order: live values, status bits, unlock, lock,
 * counters, parameters, then the three texts.
 */
#include "fuzz/RecordModel.h"

#include "fuzz/Reference.h"
#include "protocol/Protocol.h"

namespace {

// Stores the fields found into the slots; true when all were there.
template <typename Store>
bool StoreList(std::string_view read, int count, Store store)
{
    // Fields before a missing comma are still stored even though the result is false; a reply with
    // three commas for a count of 8 stores three slots.
    const Reference::TFieldList list = Reference::Fields(read, count);
    for (size_t i = 0; i < list.Fields.size(); ++i)
        store(static_cast<int>(i), list.Fields[i]);
    return list.Complete;
}

int32_t DecimalOrZero(std::string_view field)
{
    // A field that is no decimal stores 0 rather than keeping the slot's old value.
    return Reference::Decimal(field).value_or(0);
}

std::string Mismatch(const char* name, long long protocol, long long model)
{
    return std::string(name) + ": protocol " + std::to_string(protocol) + ", expected " + std::to_string(model);
}

}  // namespace

bool TRecordModel::Apply(char letter, std::string_view read)
{
    // Validity is judged on the whole read, so an empty read, meaning no reply, fails every letter
    // that reads.
    const bool valid = !read.empty() && Reference::ValidFrame(read);
    switch (letter) {
    case 'O':
        return valid && StoreList(read, 8, [this](int i, std::string_view field) {
            if (i < 5)
                Live[i] = DecimalOrZero(field);
            else if (i == 5)
                StatusBits = Reference::Hex(field);
            else if (i == 6)
                Unlocked = DecimalOrZero(field) != 0;
            else
                ParamLock = DecimalOrZero(field);
        });
    case 'C':
        return valid && StoreList(read, 8, [this](int i, std::string_view field) { Counters[i] = DecimalOrZero(field); });
    case 'R':
        return valid && StoreList(read, TParameterSet::Count,
                                  [this](int i, std::string_view field) { Parameters[i] = DecimalOrZero(field); });
    case 'D':
        // Only the error text drops bytes up to 32 at both ends; product name and firmware version
        // keep them.
        if (valid)
            ErrorText = Reference::ToUtf8(Reference::Trimmed(Reference::TextBytes(read)));
        return valid;
    case 'M':
    case 'F':
        if (valid)
            (letter == 'M' ? ProductName : FirmwareVersion) = Reference::ToUtf8(Reference::TextBytes(read));
        return valid;
    case 'S':
    case 'P':
        // Writes and password changes store nothing; success needs a valid frame whose second byte
        // is '1'.
        return Reference::Accepted(read);
    default:
        // Any other letter succeeds and leaves the model unchanged.
        return true;
    }
}

std::string TRecordModel::Difference(const TDRV_Protocol& p) const
{
    // The order here must match the slots that Apply fills from the first five status fields.
    const int32_t live[5] = {p.SupplyVoltage, p.MotorCurrent, p.MotorSpeed, p.ActualPower, p.Position};
    const char* liveNames[5] = {"SupplyVoltage", "MotorCurrent", "MotorSpeed", "ActualPower", "Position"};
    for (int i = 0; i < 5; ++i)
        if (live[i] != Live[i])
            return Mismatch(liveNames[i], live[i], Live[i]);
    if (p.StatusBits != StatusBits)
        return Mismatch("StatusBits", p.StatusBits, StatusBits);
    if (p.Unlocked != Unlocked)
        return Mismatch("Unlocked", p.Unlocked, Unlocked);
    if (p.ParamLock != ParamLock)
        return Mismatch("ParamLock", p.ParamLock, ParamLock);
    const int32_t counters[8] = {p.PowerOnCount, p.PowerOnTime, p.MotorOnCount, p.MotorOnTime,
                                 p.CurrentFaultCount, p.RelayFwdStrokes, p.RelayRevStrokes, p.PowerFailCount};
    for (int i = 0; i < 8; ++i)
        if (counters[i] != Counters[i])
            return Mismatch("counter", counters[i], Counters[i]) + " (field " + std::to_string(i + 1) + ")";
    for (int i = 0; i < TParameterSet::Count; ++i)
        if (p.ParameterSet[i] != Parameters[i])
            return Mismatch(ParameterAtWire(i).Key, p.ParameterSet[i], Parameters[i]);
    if (p.ErrorText.Get() != ErrorText)
        return "ErrorText: protocol \"" + p.ErrorText.Get() + "\", expected \"" + ErrorText + "\"";
    if (p.ProductName.Get() != ProductName)
        return "ProductName: protocol \"" + p.ProductName.Get() + "\", expected \"" + ProductName + "\"";
    if (p.FirmwareVersion.Get() != FirmwareVersion)
        return "FirmwareVersion: protocol \"" + p.FirmwareVersion.Get() + "\", expected \"" + FirmwareVersion + "\"";
    return {};
}
