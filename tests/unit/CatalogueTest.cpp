// The DALI command catalogue as the program packs it, loaded into the list.
#include "dali/DaliCatalogue.h"

#include "platform/core/Resources.h"
#include "platform/core/TextConv.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using dali::DaliCMDFrame;
using dali::DaliCMDList;
using dali::DaliCMDListItem;
using dali::FindDaliCommand;

// Loads the program's catalogue once for the whole suite and shares the list through static
// members; the tests only read it.
class Catalogue : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The catalogue is read from the installed resource table, so the program's table must be
        // in place before loading.
        platform::InstallResourceTable(platform::ProgramResources());
        // Any text the loader would show is kept, so a test can check that the load was silent.
        list_ = new DaliCMDList(
            dali::LoadDaliCommandCatalogue([](const std::string& text) { shownOnLoad_.push_back(text); }));
    }
    static void TearDownTestSuite()
    {
        delete list_;
        list_ = nullptr;
    }
    // Reinstalled before each test because the CatalogueText tests install an empty table, and
    // CountsOfTheCatalogueHold reads the resource again.
    void SetUp() override { platform::InstallResourceTable(platform::ProgramResources()); }

    // The first node; the list owns every node, so the pointer stays valid until
    // TearDownTestSuite.
    static const DaliCMDListItem* Head() { return list_->get(); }

    // Walks the Next chain from the head, so index 0 is the head node.
    static std::vector<const DaliCMDListItem*> Nodes()
    {
        std::vector<const DaliCMDListItem*> nodes;
        for (const DaliCMDListItem* n = Head(); n != nullptr; n = n->Next.get())
            nodes.push_back(n);
        return nodes;
    }

    // Inline statics let the class body define them; list_ is owned through a raw pointer and
    // deleted in TearDownTestSuite.
    static inline DaliCMDList* list_ = nullptr;
    static inline std::vector<std::string> shownOnLoad_;
};

TEST_F(Catalogue, LoadsAll212CommandsInReverseFileOrder)
{
    // An empty shownOnLoad_ means the suite's load showed no text.
    EXPECT_TRUE(shownOnLoad_.empty());
    // DaliCommandCount walks the same chain, so 212 is the node count.
    ASSERT_EQ(dali::DaliCommandCount(Head()), 212u);

    // Section names and command names in file order.
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> fileOrder{
        {"999", "DAPC"}, {"0", "Off"}, {"1", "Up"}, {"2", "Down"}, {"3", "StepUp"}, {"4", "StepDown"},
        {"5", "RecallMaxLevel"}, {"6", "RecallMinLevel"}, {"7", "StepDownAOff"}, {"8", "OnAStepUp"},
        {"9", "EnableDAPCSeq"}, {"10", "GoToLastActiveLevel"}, {"16", "GoToScene"}, {"32", "Reset"},
        {"33", "StActLevelDTR"}, {"34", "SavePrersistentVar"}, {"35", "SetOperatingMode"},
        {"36", "ResetMemoryBank"}, {"37", "IndentifyDevice"}, {"42", "StDTRMax"}, {"43", "StDTRMin"},
        {"44", "StDTRSysfailure"}, {"45", "StDTRPowerOn"}, {"46", "StDTRFadeTime"}, {"47", "StDTRFadeRate"},
        {"48", "SetExtendedFadeTime"}, {"64", "StDTRScene"}, {"80", "RemFScene"}, {"96", "AddTGroup"},
        {"112", "RemoveFGroup"}, {"128", "StDTRShortAddress"}, {"129", "EnableMemWrite"}, {"114", "QStatus"},
        {"145", "QControlGear"}, {"145a", "QBallast"}, {"146", "QLampFailure"}, {"147", "QLampPowerOn"},
        {"148", "QLimitError"}, {"149", "QResetState"}, {"150", "QMissingShortAddr"}, {"151", "QVersionNumber"},
        {"152", "QContentDTR"}, {"153", "QDeviceType"}, {"154", "QPhysMinLevel"}, {"155", "QPowerFailure"},
        {"156", "QContentDTR1"}, {"157", "QContentDTR2"}, {"158", "QOperatingMode"}, {"159", "QLightSource"},
        {"160", "QActualLevel"}, {"161", "QMaxLevel"}, {"162", "QMinLevel"}, {"163", "QPowerOnLevel"},
        {"164", "QSysFailureLevel"}, {"165", "QFadeTimeRate"}, {"166", "QNonIECOperatingMode"},
        {"167", "QNextDeviceType"}, {"168", "QExtendedFadeTime"}, {"169", "QTemporaryFadeTime"},
        {"176", "QSceneLevel"}, {"192", "QGroups0_7"}, {"193", "QGroups8_15"}, {"194", "QRndAddress_H"},
        {"195", "QRndAddress_M"}, {"196", "QRndAddress_L"}, {"197", "ReadMemLoc"}, {"256", "Terminate"},
        {"257", "SetDTR"}, {"258", "Initialise"}, {"259", "Randomise"}, {"260", "Compare"}, {"261", "Withdraw"},
        {"264", "SetSearchAddr_H"}, {"265", "SetSearchAddr_M"}, {"266", "SetSearchAddr_L"},
        {"267", "PrgShortAddr"}, {"268", "VerifyShortAddr"}, {"269", "QShortAddr"}, {"270", "PhysSelection"},
        {"272", "EnableDeviceType"}, {"272_0", "EnableDeviceType0"}, {"272_1", "EnableDeviceType1"},
        {"272_2", "EnableDeviceType2"}, {"272_3", "EnableDeviceType3"}, {"272_4", "EnableDeviceType4"},
        {"272_5", "EnableDeviceType5"}, {"272_6", "EnableDeviceType6"}, {"272_7", "EnableDeviceType7"},
        {"272_8", "EnableDeviceType8"}, {"273", "SetDTR1"}, {"274", "SetDTR2"}, {"275", "WriteMemLoc"},
        {"300", "SPresVar"}, {"301", "SetOpMode"}, {"302", "ResetMemBank"}, {"303", "IdentDev"},
        {"304", "SetExtFadeTime"}, {"305", "QOpMode"}, {"306", "QLightSrcTyp"}, {"307", "QManuSpecMode"},
        {"308", "QNextDevType"}, {"309", "QExtFadeTime"}, {"310", "QGearFail"}, {"311", "Ping"},
        {"276", "WriteMemoryLocNoRep"}, {"277", "SetTemporaryFadeTime"},
        {"201255", "QExtendedVersionNumber201"}, {"201368", "FrageEepromRest"},
        {"204224", "ReferenceSystemPower"}, {"204240", "QFeatures"}, {"204241", "QFailureStatus"},
        {"204242", "QShortCircuit"}, {"204243", "QOpenCircuit"}, {"204244", "QLoadDecrease"},
        {"204245", "QLoadIncrease"}, {"204246", "QCurrentProtectorFailure"},
        {"204247", "QThermalShutDownFailure"}, {"204248", "QOvertemperatureFailure"},
        {"204249", "QReferenceRunning"}, {"204250", "QReferenceMeasurementFailure"},
        {"204255", "QExtendedVersionNumber_204"}, {"202224", "Reset_Stored_HID_Failure_202"},
        {"202240", "Start_Identification_202"}, {"202241", "Query_Thermal_Load_202"},
        {"202242", "Query_Thermal_Overload_Time_HB_202"}, {"202243", "Query_Thermal_Overload_Time_LB_202"},
        {"202250", "Query_HID_Features_202"}, {"202251", "Query_Actual_HID_Failure_202"},
        {"202252", "Query_Atored_HID_Failure_202"}, {"202253", "Query_HID_Status_202"},
        {"202255", "Query_Extended_Version_Number_202"}, {"207224", "Reference_System_Power_207"},
        {"207225", "Enable_Current_Protector_207"}, {"207226", "Disable_Current_Protector_207"},
        {"207227", "Select_Dimming_Curve_207"}, {"207228", "Store_DTR_as_Fast_Fade_time_207"},
        {"207237", "Query_Gear_Type_207"}, {"207238", "Query_Dimming_Curve_207"},
        {"207239", "Query_Possible_Operating_Modes_207"}, {"207240", "Query_Features_207"},
        {"207241", "Query_Failure_Status_207"}, {"207242", "Query_Short_Circuit_207"},
        {"207243", "Query_Open_Circuit_207"}, {"207244", "Query_Load_Decrease_207"},
        {"207245", "Query_Load_Increase_207"}, {"207246", "Query_Current_Protector_Active_207"},
        {"207247", "Query_Thermal_Shutdown_207"}, {"207248", "Query_Thermal_Overload_207"},
        {"207249", "Query_Reference_Running_207"}, {"207250", "Query_Reference_Meausurement_Failed_207"},
        {"207251", "Query_Current_Protector_207"}, {"207252", "Query_Operating_Mode_207"},
        {"207253", "Query_Fast_Fade_Time_207"}, {"207254", "Query_Min_Fast_Fade_Time_207"},
        {"207255", "QExtendedVersionNumber_207"}, {"208224", "Set_Temporary x-Coordinate_208"},
        {"208225", "Set_Temporary y-Coordinate_208"}, {"208226", "Activate_208"},
        {"208227", "x-Coordinate_Step_Up_208"}, {"208228", "x-Coordinate_Step_Down_208"},
        {"208229", "y-Coordinate_Step_Up_208"}, {"208230", "y-Coordinate_Step_Down_208"},
        {"208231", "Set_Temporary_Colour_Temperature_Tc_208"},
        {"208232", "Colour_Temperature_Tc_Step_Cooler_208"},
        {"208233", "Colour_Temperature_Tc_Step_Warmer_208"}, {"208234", "Set_Temporary_Primary_N_Dimlevel_208"},
        {"208235", "Set_Temporary_Primary_RGB_Dimlevel_208"},
        {"208236", "Set_Temporary_Primary_WAF_Dimlevel_208"}, {"208237", "Set_Temporary_RGBWAF_Control_208"},
        {"208238", "Copy_Report_To_Temporary_208"}, {"208240", "Store_TY_Primary_N_208"},
        {"208241", "Store_xy-Coordinate_Primary_N_208"}, {"208242", "Store_Colour_Temperature_Tc_Limit_208"},
        {"208243", "Store_Gear_Features/Status_208"}, {"208245", "Assign_Colour_To_Linked_Channel_208"},
        {"208246", "Start_Auto_Calibration_208"}, {"208247", "Query_Gear_Features/Status_208"},
        {"208248", "Query_Colour_Status_208"}, {"208249", "Query_Colour_Type_Features_208"},
        {"208250", "Query_Colour_Value_208"}, {"208251", "Query_RGBWAF_Control_208"},
        {"208252", "Query_Assigned_Colour_208"}, {"208255", "QExtendedVersionNumber_208"},
        {"9000", "StDTRPhysOlLB"}, {"9001", "StDTRPhysOlHB"}, {"9002", "StDTRMaxTempLB"},
        {"9003", "StDTRMaxTempHB"}, {"9004", "QADC12H"}, {"9005", "QADC12L"}, {"9901", "COff"},
        {"9902", "CRecallMaxLevel"}, {"9903", "CQ_DTR"}, {"9904", "CTerminate"}, {"9905", "CSetDTR"},
        {"9906", "CReset"}, {"9907", "CInitialise"}, {"9908", "CRandomise"}, {"9909", "CQRndAddress_H"},
        {"9910", "CQRndAddress_M"}, {"9911", "CQRndAddress_L"}, {"9912", "CPrgShortAddr"},
        {"9913", "CRecallMinLevel"}, {"9914", "CQBallast"}, {"9915", "CCompare"}, {"9916", "CWithdraw"},
        {"9917", "CSetSearchAddr_H"}, {"9918", "CSetSearchAddr_M"}, {"9919", "CSetSearchAddr_L"},
        {"9920", "CQShortAddr"}, {"9921", "CSetDTR1"}, {"9922", "CStDTRPowerOn"}, {"9923", "CReadMemLoc"},
    };
    // clang-format on
    const std::vector<const DaliCMDListItem*> nodes = Nodes();
    // fileOrder has 212 pairs, the same count asserted above.
    ASSERT_EQ(nodes.size(), fileOrder.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The list holds the sections in reverse file order: node 0 is fileOrder[211] (9923,
        // CReadMemLoc) and node 211 is fileOrder[0] (999, DAPC).
        const auto& [number, cmd] = fileOrder[fileOrder.size() - 1 - i];
        // Number is the section name as text, and file order is not numeric: 999 comes first and
        // 114 follows 129.
        EXPECT_EQ(nodes[i]->Number, number) << i;
        EXPECT_EQ(nodes[i]->Frame.Cmd, cmd) << number;
    }
    EXPECT_EQ(Head()->Frame.Cmd, "CReadMemLoc");
    EXPECT_EQ(nodes.back()->Frame.Cmd, "DAPC");
    EXPECT_EQ(nodes.back()->Number, "999");
}

// One expected frame: the command's section number and name, then Base, AMult, DMax, Flags and
// Bits as stored in the catalogue.
struct Row {
    const char* number;
    const char* cmd;
    int32_t base, aMult, dMax, flags, bits;
};

TEST_F(Catalogue, CommandsSentByNameHaveTheirFullRows)
{
    // Among the direct gear rows here, Base is 256 plus the section number with AMult 512 (Off 0 →
    // 256, GoToScene 16 → 272, QGroups8_15 193 → 449). QStatus (114 → 400) and the rows from 256
    // up do not follow that.
    const Row rows[] = {
        {"999", "DAPC", 0, 512, 255, 8, 16},
        {"0", "Off", 256, 512, 0, 0, 16},
        {"5", "RecallMaxLevel", 261, 512, 0, 0, 16},
        {"6", "RecallMinLevel", 262, 512, 0, 0, 16},
        {"16", "GoToScene", 272, 512, 15, 0, 16},
        {"32", "Reset", 288, 512, 0, 2, 16},
        {"35", "SetOperatingMode", 291, 512, 0, 2, 16},
        {"42", "StDTRMax", 298, 512, 0, 2, 16},
        {"43", "StDTRMin", 299, 512, 0, 2, 16},
        {"44", "StDTRSysfailure", 300, 512, 0, 2, 16},
        {"45", "StDTRPowerOn", 301, 512, 0, 2, 16},
        {"46", "StDTRFadeTime", 302, 512, 0, 2, 16},
        {"47", "StDTRFadeRate", 303, 512, 0, 2, 16},
        {"64", "StDTRScene", 320, 512, 15, 2, 16},
        {"80", "RemFScene", 336, 512, 15, 2, 16},
        {"96", "AddTGroup", 352, 512, 15, 2, 16},
        {"112", "RemoveFGroup", 368, 512, 15, 2, 16},
        {"145", "QControlGear", 401, 512, 0, 4, 16},
        {"150", "QMissingShortAddr", 406, 512, 0, 4, 16},
        {"176", "QSceneLevel", 432, 512, 15, 4, 16},
        {"192", "QGroups0_7", 448, 512, 0, 4, 16},
        {"193", "QGroups8_15", 449, 512, 0, 4, 16},
        {"256", "Terminate", 41216, 0, 0, 0, 16},
        {"257", "SetDTR", 41728, 0, 255, 0, 16},
        {"258", "Initialise", 42240, 0, 255, 2, 16},
        {"259", "Randomise", 42752, 0, 0, 2, 16},
        {"260", "Compare", 43264, 0, 0, 4, 16},
        {"261", "Withdraw", 43776, 0, 0, 0, 16},
        {"264", "SetSearchAddr_H", 45312, 0, 255, 0, 16},
        {"265", "SetSearchAddr_M", 45824, 0, 255, 0, 16},
        {"266", "SetSearchAddr_L", 46336, 0, 255, 0, 16},
        {"267", "PrgShortAddr", 46848, 0, 255, 0, 16},
        {"9901", "COff", 16711936, 512, 0, 0, 24},
        {"9902", "CRecallMaxLevel", 16711941, 512, 0, 0, 24},
        {"9904", "CTerminate", 16752896, 0, 0, 0, 24},
        {"9905", "CSetDTR", 16753408, 0, 255, 0, 24},
        {"9906", "CReset", 16711968, 512, 0, 2, 24},
        {"9907", "CInitialise", 16753920, 0, 255, 2, 24},
        {"9908", "CRandomise", 16754432, 0, 0, 2, 24},
        {"9912", "CPrgShortAddr", 16758528, 0, 255, 0, 24},
        {"9914", "CQBallast", 16712081, 512, 0, 4, 24},
        {"9915", "CCompare", 16754944, 0, 0, 4, 24},
        {"9916", "CWithdraw", 16755456, 0, 0, 0, 24},
        {"9917", "CSetSearchAddr_H", 16756992, 0, 255, 0, 24},
        {"9918", "CSetSearchAddr_M", 16757504, 0, 255, 0, 24},
        {"9919", "CSetSearchAddr_L", 16758016, 0, 255, 0, 24},
        {"9921", "CSetDTR1", 16761600, 0, 255, 0, 24},
        {"9923", "CReadMemLoc", 16712133, 512, 0, 4, 24},
        // Further values the frame builder's worked examples rest on.
        {"268", "VerifyShortAddr", 47361, 2, 0, 4, 16},
        {"145a", "QBallast", 401, 512, 0, 4, 16},
        {"114", "QStatus", 400, 512, 0, 4, 16},
        {"272_6", "EnableDeviceType6", 49414, 0, 0, 0, 16},
        {"311", "Ping", 0xAD00, 0, 0, 0, 16},
        {"201368", "FrageEepromRest", 61439, 0, 0, 4, 16},
        {"204240", "QFeatures", 496, 512, 7, 4, 16},
        {"9004", "QADC12H", 464, 512, 7, 4, 16},
    };
    // Maps each command name to its section number by walking every node; names are unique, as
    // CountsOfTheCatalogueHold checks, so no entry is overwritten.
    std::map<std::string, std::string> numberOf;
    for (const DaliCMDListItem* n : Nodes())
        numberOf[n->Frame.Cmd] = n->Number;
    for (const Row& r : rows) {
        // A miss would give the empty record, which the Cmd check catches before the field checks.
        const DaliCMDFrame f = FindDaliCommand(Head(), r.cmd);
        EXPECT_EQ(f.Cmd, r.cmd);
        EXPECT_EQ(numberOf[r.cmd], r.number) << r.cmd;
        EXPECT_EQ(f.Base, r.base) << r.cmd;
        EXPECT_EQ(f.AMult, r.aMult) << r.cmd;
        EXPECT_EQ(f.DMax, r.dMax) << r.cmd;
        EXPECT_EQ(f.Flags, r.flags) << r.cmd;
        EXPECT_EQ(f.Bits, r.bits) << r.cmd;
        EXPECT_EQ(f.Info, "") << r.cmd;
    }
    // Descr differs from Cmd: underscores separate its words.
    EXPECT_EQ(FindDaliCommand(Head(), "RecallMaxLevel").Descr, "Recall_Max_Level");
    EXPECT_EQ(FindDaliCommand(Head(), "CReset").Descr, "C_Reset");
    // PreCommandNumber names another section: in the file order above, 129 is EnableMemWrite and
    // 272_6 is EnableDeviceType6.
    EXPECT_EQ(FindDaliCommand(Head(), "WriteMemLoc").PreCommandNumber, "129");
    EXPECT_EQ(FindDaliCommand(Head(), "Query_Features_207").PreCommandNumber, "272_6");
    // A name containing a space is still found whole.
    EXPECT_EQ(FindDaliCommand(Head(), "Set_Temporary x-Coordinate_208").Base, 480);
}

TEST_F(Catalogue, ControlDeviceCommandsExtendTheirControlGearTwins)
{
    const std::pair<const char*, const char*> twins[] = {
        {"COff", "Off"},
        {"CRecallMaxLevel", "RecallMaxLevel"},
        {"CQ_DTR", "QContentDTR"},
        {"CTerminate", "Terminate"},
        {"CSetDTR", "SetDTR"},
        {"CReset", "Reset"},
        {"CInitialise", "Initialise"},
        {"CRandomise", "Randomise"},
        {"CQRndAddress_H", "QRndAddress_H"},
        {"CQRndAddress_M", "QRndAddress_M"},
        {"CQRndAddress_L", "QRndAddress_L"},
        {"CPrgShortAddr", "PrgShortAddr"},
        {"CRecallMinLevel", "RecallMinLevel"},
        {"CQBallast", "QBallast"},
        {"CCompare", "Compare"},
        {"CWithdraw", "Withdraw"},
        {"CSetSearchAddr_H", "SetSearchAddr_H"},
        {"CSetSearchAddr_M", "SetSearchAddr_M"},
        {"CSetSearchAddr_L", "SetSearchAddr_L"},
        {"CQShortAddr", "QShortAddr"},
        {"CSetDTR1", "SetDTR1"},
        {"CStDTRPowerOn", "StDTRPowerOn"},
        {"CReadMemLoc", "ReadMemLoc"},
    };
    // Each control-device command's Base is its gear twin's Base plus 0xFF0000 (16,711,680).
    // CReset is 16,711,680 + 288 = 16,711,968 and COff is 16,711,680 + 256 = 16,711,936. The other
    // fields match; only the bit count changes, 24 against 16.
    for (const auto& [control, gear] : twins) {
        const DaliCMDFrame c = FindDaliCommand(Head(), control);
        const DaliCMDFrame g = FindDaliCommand(Head(), gear);
        // ASSERT stops at the first pair whose name is not found, so the field checks never
        // compare empty records.
        ASSERT_EQ(c.Cmd, control);
        ASSERT_EQ(g.Cmd, gear);
        EXPECT_EQ(c.Base, 0xFF0000 + g.Base) << control;
        EXPECT_EQ(c.AMult, g.AMult) << control;
        EXPECT_EQ(c.DMax, g.DMax) << control;
        EXPECT_EQ(c.Flags, g.Flags) << control;
        EXPECT_EQ(c.Bits, 24) << control;
        EXPECT_EQ(g.Bits, 16) << gear;
    }
}

TEST_F(Catalogue, CountsOfTheCatalogueHold)
{
    std::set<std::string> names;
    int bits24 = 0;
    int withPreCommand = 0;
    for (const DaliCMDListItem* n : Nodes()) {
        // insert's second is false on a repeat, which flags a duplicate name.
        EXPECT_TRUE(names.insert(n->Frame.Cmd).second) << "duplicate " << n->Frame.Cmd;
        EXPECT_TRUE(n->Frame.Bits == 16 || n->Frame.Bits == 24) << n->Frame.Cmd;
        EXPECT_FALSE(n->Frame.Descr.empty()) << n->Frame.Cmd;
        bits24 += n->Frame.Bits == 24;
        withPreCommand += !n->Frame.PreCommandNumber.empty();
    }
    // The 23 frames of 24 bits are exactly the control-device commands 9901 to 9923; 78 commands
    // carry a pre-command.
    EXPECT_EQ(bits24, 23);
    EXPECT_EQ(withPreCommand, 78);

    // The whole text: 224 sections, 11 of them group lists, CR LF throughout.
    dali::TolmerIniFile text;
    // The raw text is read again, apart from the list, to check its shape.
    text.LoadFromCompressedResource(dali::DaliCatalogueResourceId);
    std::vector<std::string> sections;
    text.ReadSections(sections);
    // The 224 sections are the 212 commands, the 11 group lists and the INIFile info section: 212
    // + 11 + 1 = 224.
    EXPECT_EQ(sections.size(), 224u);
    int groupLists = 0;
    for (const std::string& s : sections)
        groupLists += text.ReadString(s, "Type", "") == "Section";
    EXPECT_EQ(groupLists, 11);
    EXPECT_EQ(text.ReadString("INIFile", "Type", ""), "Info");
    EXPECT_EQ(text.ReadInteger("INIFile", "Version", 0), 23);
    const auto packed = platform::FindResource(dali::DaliCatalogueResourceId);
    ASSERT_TRUE(packed);
    // Unpacked separately so the raw bytes, whose line ends Lines no longer shows, can be checked.
    const auto raw = platform::Uncompress(*packed, 4 << 20);
    ASSERT_TRUE(raw);
    std::size_t lf = 0;
    for (std::size_t i = 0; i < raw->size(); ++i)
        if ((*raw)[i] == '\n') {
            ++lf;
            // Every LF must follow a CR; i > 0 guards the read at byte 0.
            EXPECT_TRUE(i > 0 && (*raw)[i - 1] == '\r') << "bare LF at byte " << i;
        }
    // One LF per line means the text also ends with CR LF, since a final terminator adds no line.
    EXPECT_EQ(lf, text.Lines.size());
    // A comment line of the catalogue is looked for verbatim, with its CR LF, so the text must be
    // kept byte for byte.
    EXPECT_NE(raw->find("; Befehle m\xFCssen einduetig sein\r\n"), std::string::npos);
}

TEST_F(Catalogue, LookupIsExactAndUnknownNamesGiveTheEmptyRecord)
{
    // Lookup compares whole names case-sensitively: a case change, a leading or trailing space,
    // the empty name and an unknown name all miss.
    for (const char* name : {"recallmaxlevel", "RecallMaxLevel ", " Off", "", "Nonsense"}) {
        const DaliCMDFrame f = FindDaliCommand(Head(), name);
        // A miss gives a default-built frame, with every checked field empty or zero.
        EXPECT_EQ(f.Cmd, "") << name;
        EXPECT_EQ(f.Base, 0) << name;
        EXPECT_EQ(f.AMult, 0) << name;
        EXPECT_EQ(f.DMax, 0) << name;
        EXPECT_EQ(f.Flags, 0) << name;
        EXPECT_EQ(f.Bits, 0) << name;
    }
    // A null head counts as an empty list, not an error.
    EXPECT_EQ(FindDaliCommand(nullptr, "Off").Bits, 0);
}

TEST(CatalogueText, OnlyCommandSectionsBecomeNodesAndTheLaterDuplicateWins)
{
    dali::TolmerIniFile text;
    // The text holds an info section, a group list, a Command section, a section whose Type is
    // lower-case, and a later Command section that reuses the name Twice.
    text.LoadFromText(
        "[INIFile]\r\nType=\"Info\"\r\n\r\n"
        "[Power Control]\r\nType=\"Section\"\r\n1=\r\n2=\r\n\r\n"
        "[1]\r\nType=\"Command\"\r\nBase=1\r\nAMult=512\r\nDMax=0\r\nFlags=0\r\nCmd=\"Twice\"\r\n\r\n"
        "[2]\r\nType=\"command\"\r\nBase=2\r\nCmd=\"Lower\"\r\n\r\n"
        "[3]\r\nType=\"Command\"\r\nBase=3\r\nBits=24\r\nCmd=\"Twice\"\r\n");
    DaliCMDList list;
    dali::LoadDaliCommandList(list, text);
    // Two nodes: [2] is skipped because Type compares case-sensitively, but both Twice sections
    // stay.
    ASSERT_EQ(dali::DaliCommandCount(list.get()), 2u);
    // The later section [3] is at the head, so lookup, which starts there, finds its Base 3 and
    // Bits 24 first.
    EXPECT_EQ(list->Number, "3");
    EXPECT_EQ(list->Next->Number, "1");
    const DaliCMDFrame twice = FindDaliCommand(list.get(), "Twice");
    EXPECT_EQ(twice.Base, 3);
    EXPECT_EQ(twice.Bits, 24);
    // Section [1] has no Bits key and gets 16.
    EXPECT_EQ(list->Next->Frame.Bits, 16);
    EXPECT_EQ(FindDaliCommand(list.get(), "Lower").Cmd, "");
}

TEST(CatalogueText, AValueThatIsNoIntegerRaisesOutOfTheLoader)
{
    dali::TolmerIniFile text;
    // 0x1G starts like hexadecimal but is not an integer.
    text.LoadFromText("[1]\r\nType=\"Command\"\r\nBase=0x1G\r\nCmd=\"Bad\"\r\n");
    DaliCMDList list;
    // The reader's EConvertError passes out of the loader uncaught.
    EXPECT_THROW(dali::LoadDaliCommandList(list, text), platform::EConvertError);
}

TEST(CatalogueText, MissingResourceLeavesAnEmptyListAfterTheFourTexts)
{
    platform::InstallResourceTable({});
    std::vector<std::string> shown;
    // The empty table makes the resource load fail, so the four reader texts reach the callback
    // and the list stays null.
    const DaliCMDList list =
        dali::LoadDaliCommandCatalogue([&](const std::string& t) { shown.push_back(t); });
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_EQ(FindDaliCommand(list.get(), "Off").Bits, 0);
}

TEST(CatalogueText, FreeingAVeryLongListDoesNotRecurse)
{
    DaliCMDList list;
    // Each node goes in front, building a chain 500,000 deep.
    for (int i = 0; i < 500000; ++i) {
        auto item = std::make_unique<DaliCMDListItem>();
        item->Next = std::move(list);
        list = std::move(item);
    }
    ASSERT_EQ(dali::DaliCommandCount(list.get()), 500000u);
    // Freeing must unlink the nodes one at a time; nested destructors would go 500,000 calls deep
    // on the stack.
    dali::FreeDaliCommandList(list);
    EXPECT_EQ(list, nullptr);

    // A second chain of the same depth is then freed by a plain reset.
    for (int i = 0; i < 500000; ++i) {
        auto item = std::make_unique<DaliCMDListItem>();
        item->Next = std::move(list);
        list = std::move(item);
    }
    list.reset(); // the node's own destructor frees the rest iteratively as well
    EXPECT_EQ(list, nullptr);
}

} // namespace
