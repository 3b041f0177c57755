/*
 * Gives every built-in property a compile-time number, so that code holding an object can ask for
 * a value by constant instead of by name. The loader's path runs the other way: CCollection turns
 * a name into one of these ids, and the object's GetProperty or SetProperty then receives it. An
 * id means something only together with its kind code: 32 is Position.x of an individual, Type of
 * a marriage and Parent of a place. The thirty kTypeId values correspond to kCollectionCount. Live
 * ids start at 1, because the lookups answer 0 for an empty name or a naming node and
 * FindPropertyId answers -1 for an unknown one.
 */
#pragma once
// The property ids of the built-in collections: the numbers that the
// objects' GetProperty/SetProperty slots answer to and that the catalogue
// names in the document XML. One namespace per collection, named after its
// object element. The rows every record collection shares (ID, zqID, the
// references, pictures and sources) are RecordBase's, which each of those
// collections brings in, so Props::Place::kID names them too; the rows of
// a text in a box are TextBox's, which labels and social entities bring in;
// other shared rows (Position, the display colours) appear in each
// collection that has them. Retired names that only older documents carry
// keep their own ids (their constants spell the old name, underscores and
// all); they are read, never written. kTypeId is the kind code of the objects, kBuiltInBound the
// first id after the built-in rows (custom tags start there).
//
// The catalogue's tables are the one source of these numbers; a test checks
// every constant here against them.

#include <cstdint>

namespace Props {

// The rows of every record collection.
namespace RecordBase {
// These rows form no collection, so the namespace has no kTypeId or bound. Some collections take
// them with a using directive, others spell the same numbers out, so a changed number has to be
// changed in those copies as well. The numbers hold for record collections only: 2 is zqID here,
// but a tag definition keeps its zqID at 31 and a tag group at 41.
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kPictures = 14;
inline constexpr int32_t kPicturesPrimary = 15;
inline constexpr int32_t kPicturesCount = 16;
inline constexpr int32_t kSources = 17;
}  // namespace RecordBase

namespace Global {
// Kind codes are a number space apart from the property ids: 200 is both the kind of an individual
// and the id of its Comment. A kind code has to stay below 512, since a reference keeps it in the
// low 9 bits of the type word and the next bit, 0x200, marks a plain value. A list of individuals
// is 0x400 + 200 = 0x4C8, and masking with 0x1FF gives 200 back.
inline constexpr int32_t kTypeId = 102;
// Custom tag i gets the id bound + i, so the first tag here is 100 and the second 101. The bound
// may lie above the last named row, here 94; the numbers between have no constant. Raising a bound
// moves the id of every custom tag of that collection, so a custom tag should never get a constant
// of its own.
inline constexpr int32_t kBuiltInBound = 100;
inline constexpr int32_t kNameFullFormat = 31;
inline constexpr int32_t kNameDisplayFormat = 32;
inline constexpr int32_t kNameDisplayLines = 33;
inline constexpr int32_t kFont = 34;
inline constexpr int32_t kDateReference = 35;
inline constexpr int32_t kDisplayTag = 37;
// Not the same row as kNameDisplayLines (33); both are live and each has its own number.
inline constexpr int32_t kDisplayLines = 38;
inline constexpr int32_t kTags = 39;
inline constexpr int32_t kDocumentTitle = 40;
inline constexpr int32_t kDocumentDescription = 41;
inline constexpr int32_t kDocumentComment = 42;
inline constexpr int32_t kPrivacyProfilesReport = 43;  // retired
inline constexpr int32_t kActiveZarqMap = 45;
inline constexpr int32_t kOptionsHideEmotionalRelationships = 46;
inline constexpr int32_t kOptionsHideGridlines = 47;
inline constexpr int32_t kOptionsCreateNamelessBookmarks = 48;
inline constexpr int32_t kOptionsIsDocumentReadOnly = 49;
inline constexpr int32_t kOptionsDisplayMedicalPedigreeDrawSingleDiagonalLine = 50;
inline constexpr int32_t kOptionsDisplayMedicalPedigreeDrawDiamondForUnknownGender = 51;
inline constexpr int32_t kOptionsDisplayMedicalPedigreeDrawAdoptedChildInBrackets = 52;
inline constexpr int32_t kDisplayAnthropologicalKinshipDiagram = 53;
inline constexpr int32_t kDisplayGenogramDates = 54;
inline constexpr int32_t kDisplayPictures = 55;
// The thirteen colour rows 82 to 94 have the same numbers and names in Individual, so one id
// serves for both the document's colour and the individual's. This does not reach further: in
// Family 82 is Position.TopRight and 89 the label colour.
inline constexpr int32_t kDisplayColorsGenderSymbol = 82;
inline constexpr int32_t kDisplayColorsGenderText = 83;
inline constexpr int32_t kDisplayColorsGenderFill = 84;
inline constexpr int32_t kDisplayColorsGenderFillTopLeft = 85;
inline constexpr int32_t kDisplayColorsGenderFillTopRight = 86;
inline constexpr int32_t kDisplayColorsGenderFillBottomLeft = 87;
inline constexpr int32_t kDisplayColorsGenderFillBottomRight = 88;
inline constexpr int32_t kDisplayColorsBorderOutline = 89;
inline constexpr int32_t kDisplayColorsBorderFill = 90;
inline constexpr int32_t kDisplayColorsLabelTop = 91;
inline constexpr int32_t kDisplayColorsLabelBottom = 92;
inline constexpr int32_t kDisplayColorsLabelFillTop = 93;
inline constexpr int32_t kDisplayColorsLabelFillBottom = 94;
}  // namespace Global

namespace ZarqMap {
// Maps do not bring in the shared record rows. Of those only zqID has a constant, at its usual
// number 2, so Props::ZarqMap::kID does not compile and code that handles records in general
// cannot assume an ID here.
inline constexpr int32_t kTypeId = 117;
inline constexpr int32_t kBuiltInBound = 68;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kName = 30;
inline constexpr int32_t kIndex = 31;
inline constexpr int32_t kDescription = 32;
inline constexpr int32_t kZoom = 34;
// Position is 35 for a map, as it is for a bookmark, and not the 31 used by the objects drawn on a
// map. There 35 is Position.Size, so an id taken from the wrong namespace still names a valid row,
// only a different one.
inline constexpr int32_t kPosition = 35;
inline constexpr int32_t kSelection = 36;
inline constexpr int32_t kDrawingObjects = 37;
inline constexpr int32_t kBoundaryRect = 38;
inline constexpr int32_t kTitle = 39;
inline constexpr int32_t kDateReference = 42;
inline constexpr int32_t kPrintSinglePage = 45;
inline constexpr int32_t kPrintLandscape = 46;
inline constexpr int32_t kPrintScale = 47;
inline constexpr int32_t kPrintPagesHorizontal = 48;
inline constexpr int32_t kPrintPagesVertical = 49;
inline constexpr int32_t kPrintPagesTotal = 50;
inline constexpr int32_t kPrintIndividualsPerPage = 51;
inline constexpr int32_t kPrintDimensionPaper = 52;
inline constexpr int32_t kPrintDimensionPrintableArea = 53;
inline constexpr int32_t kPrinterHardwareMargins = 54;
inline constexpr int32_t kCountOfFamilies = 62;
inline constexpr int32_t kCountOfIndividuals = 63;
inline constexpr int32_t kCountOfindividualsWithHyperlinks = 64;
inline constexpr int32_t kCountOfOtherObjects = 65;
// A retired row keeps a number of its own beside the live one, so a value read under the old name
// arrives with id 66 and has to be led to BoundaryRect, 38. CCollection::ResolveReplacement finds
// the live row from the name noted here.
inline constexpr int32_t kBoundary_rect = 66;  // retired; now BoundaryRect
// Replaced by Print.Scale (47) and not by kZoom (34), which is a separate live row.
inline constexpr int32_t kPrintZoom = 67;  // retired; now Print.Scale
}  // namespace ZarqMap

namespace Individual {
// The eleven shared record rows are spelled out here instead of being brought in from RecordBase,
// and their numbers agree with it. The individual has the largest table, so its custom tags start
// the highest, at 288.
inline constexpr int32_t kTypeId = 200;
inline constexpr int32_t kBuiltInBound = 288;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kName = 3;
inline constexpr int32_t kNameDisplay = 4;
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kPictures = 14;
inline constexpr int32_t kPicturesPrimary = 15;
inline constexpr int32_t kPicturesCount = 16;
inline constexpr int32_t kSources = 17;
inline constexpr int32_t kContacts = 18;
inline constexpr int32_t kPrivacyProfiles = 19;  // retired
// The numbers 31 to 37 mean the same in each collection that has this whole block: position, its
// x, y and z, size, map and hidden state. Maps and bookmarks also have a Position but not the
// block, and use 35 for it. The notes on x, y and z give the catalogue's spelling, which is lower
// case.
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kNameFirst = 51;
inline constexpr int32_t kNameMiddle = 52;
inline constexpr int32_t kNameLast = 53;
inline constexpr int32_t kNameLast2 = 54;
inline constexpr int32_t kNameNick = 55;
inline constexpr int32_t kNameAlternative = 56;
inline constexpr int32_t kNameTitle = 57;
inline constexpr int32_t kNameSuffix = 58;
// The replacement of a retired row may be a full name or one relative to the row's parent. Here it
// is relative: "Alternative" under the parent Name leads to Name.Alternative, id 56.
inline constexpr int32_t kNameAlternate = 62;  // retired; now Alternative
inline constexpr int32_t kNameFormat = 64;
// Replaced by Name.Format, id 64. Only the individual's row is retired; Global::kNameFullFormat
// (31) is still live.
inline constexpr int32_t kNameFullFormat = 65;  // retired; now Name.Format
inline constexpr int32_t kNameDisplayFormat = 66;
inline constexpr int32_t kNameDisplayLines = 67;
inline constexpr int32_t kNameFirstAndMiddle = 68;
inline constexpr int32_t kNameFirstAndLast = 69;
inline constexpr int32_t kNameShort = 70;
inline constexpr int32_t kNameLastOrLast2 = 71;
inline constexpr int32_t kIndividualInternalHyperlink = 77;
inline constexpr int32_t kHyperlink_data_source = 78;  // retired; now IndividualInternalHyperlink
inline constexpr int32_t kDisplayColorsGenderSymbol = 82;
inline constexpr int32_t kDisplayColorsGenderText = 83;
inline constexpr int32_t kDisplayColorsGenderFill = 84;
inline constexpr int32_t kDisplayColorsGenderFillTopLeft = 85;
inline constexpr int32_t kDisplayColorsGenderFillTopRight = 86;
inline constexpr int32_t kDisplayColorsGenderFillBottomLeft = 87;
inline constexpr int32_t kDisplayColorsGenderFillBottomRight = 88;
inline constexpr int32_t kDisplayColorsBorderOutline = 89;
inline constexpr int32_t kDisplayColorsBorderFill = 90;
inline constexpr int32_t kDisplayColorsLabelTop = 91;
inline constexpr int32_t kDisplayColorsLabelBottom = 92;
inline constexpr int32_t kDisplayColorsLabelFillTop = 93;
inline constexpr int32_t kDisplayColorsLabelFillBottom = 94;
// An underscore does not by itself mark a retired row. The six combined birth and death texts, 121
// to 126, are live and have underscores in their names. The type word decides, through
// CPropertyDef::IsRetired.
inline constexpr int32_t kYoB_YoD = 121;
inline constexpr int32_t kDoB_DoD = 122;
inline constexpr int32_t kDoB_DoD_2lines = 123;
inline constexpr int32_t kYoB_YoD_ID = 124;
inline constexpr int32_t kDoB_DoD_ID = 125;
inline constexpr int32_t kBirthday_DoD = 126;
inline constexpr int32_t kDisplayFlagsEnable = 130;
inline constexpr int32_t kDisplayFlagsDisable = 131;
// Stands apart from the colour block in spite of its name: a loop over 82 to 94 does not reach
// 132, and the same loop over the global colours has no counterpart for it.
inline constexpr int32_t kDisplayColorsGenderFillMask = 132;
inline constexpr int32_t kDisplayMedicalSymbol = 133;
inline constexpr int32_t kDisplayLabelTopText = 134;
inline constexpr int32_t kDisplayLabelTopDimension = 135;
inline constexpr int32_t kDisplayLabelBottomText = 136;
inline constexpr int32_t kDisplayLabelBottomDimension = 137;
inline constexpr int32_t kPositionBoundaryRect = 138;
// The noted name is relative to the parent Birth and leads to Birth.PregnancyLength, id 144.
inline constexpr int32_t kBirthPregnancy_length = 139;  // retired; now PregnancyLength
// Ids of individuals also become menu commands through PropertyMenuCommand, which adds 5000 and
// sets bit 24. Gender gives 5000 + 140 = 5140, that is 0x1414, and so the command 0x1001414. Ids
// from 1 upwards therefore stay clear of the display line commands, which lie between 4898 and
// 4907.
inline constexpr int32_t kGender = 140;
inline constexpr int32_t kFamilyRank = 142;
inline constexpr int32_t kFamily = 143;
inline constexpr int32_t kBirthPregnancyLength = 144;
inline constexpr int32_t kBirthDate = 145;
inline constexpr int32_t kAge = 146;
inline constexpr int32_t kAgeOfDeath = 147;
inline constexpr int32_t kBirthday = 148;
inline constexpr int32_t kBirthBloodType = 149;
inline constexpr int32_t kBirthComment = 150;
inline constexpr int32_t kBirthPlace = 151;
inline constexpr int32_t kBirthDoctor = 152;
inline constexpr int32_t kBirthSource = 153;
inline constexpr int32_t kBirthCeremonyType = 154;
inline constexpr int32_t kBirthBaptismDate = 155;
inline constexpr int32_t kBirthBaptismPlace = 156;
inline constexpr int32_t kBirthBaptismPriest = 157;  // retired; now Birth.Baptism.Officiator
inline constexpr int32_t kBirthBaptismOfficiator = 158;
inline constexpr int32_t kBirthBaptismOfficiatorTitle = 159;
inline constexpr int32_t kBirthBaptismGodfather = 160;
inline constexpr int32_t kBirthBaptismGodmother = 161;
inline constexpr int32_t kBirthBaptismSource = 162;
inline constexpr int32_t kDeath = 168;
// Replaced by the neighbouring IsDead, 170. The two numbers are separate, so code that handles
// values from older documents needs both or has to resolve the old one first.
inline constexpr int32_t kIs_dead = 169;  // retired; now IsDead
inline constexpr int32_t kIsDead = 170;
inline constexpr int32_t kDeathDate = 171;
inline constexpr int32_t kDeathAge = 172;
inline constexpr int32_t kDeathCause = 173;
inline constexpr int32_t kDeathCauseDescription = 174;
inline constexpr int32_t kDeathPlace = 175;
inline constexpr int32_t kDeathSource = 176;
inline constexpr int32_t kDeathChildless = 177;
inline constexpr int32_t kDeathFuneralsDate = 180;
inline constexpr int32_t kDeathFuneralsAgency = 181;
inline constexpr int32_t kDeathFuneralsPlace = 182;
inline constexpr int32_t kDeathFuneralsSource = 183;
inline constexpr int32_t kDeathDispositionType = 184;
inline constexpr int32_t kDeathDispositionDate = 185;
inline constexpr int32_t kDeathDispositionPlace = 186;
inline constexpr int32_t kDeathDispositionSource = 187;
inline constexpr int32_t kDeathComment = 189;
inline constexpr int32_t kComment = 200;
inline constexpr int32_t kOccupation = 201;
inline constexpr int32_t kEmployer = 202;
inline constexpr int32_t kOccupations = 203;
inline constexpr int32_t kEducations = 204;
inline constexpr int32_t kContactTelephone = 205;
inline constexpr int32_t kContactTelephoneWork = 206;
inline constexpr int32_t kContactEmail = 207;
inline constexpr int32_t kContactHomepage = 208;
inline constexpr int32_t kContactAddress = 209;
inline constexpr int32_t kContactTelephoneMobile = 210;
inline constexpr int32_t kChildrenAge = 222;
inline constexpr int32_t kAgeAtChildBirths = 223;
inline constexpr int32_t kMothersAgeAtBirth = 224;
inline constexpr int32_t kFathersAgeAtBirth = 225;
inline constexpr int32_t kFamilies = 230;
inline constexpr int32_t kFamiliesOrder = 231;
inline constexpr int32_t kChildrenOrder = 232;
inline constexpr int32_t kMates = 233;
inline constexpr int32_t kMatesCount = 234;
inline constexpr int32_t kFather = 235;
inline constexpr int32_t kMother = 236;
inline constexpr int32_t kFathers = 237;
inline constexpr int32_t kMothers = 238;
inline constexpr int32_t kParents = 239;
inline constexpr int32_t kParentsOther = 243;
inline constexpr int32_t kSiblingsTwins = 244;
// Siblings (245) and Siblings.All (249) are two rows, and the narrower lists lie on both sides of
// them, from 244 to 251. Choose the row by name; the order of the numbers does not run from narrow
// to wide.
inline constexpr int32_t kSiblings = 245;
inline constexpr int32_t kSiblingsBiological = 246;
inline constexpr int32_t kSiblingsAdopted = 247;
inline constexpr int32_t kSiblingsHalf = 248;
inline constexpr int32_t kSiblingsAll = 249;
inline constexpr int32_t kSiblingsStep = 250;
inline constexpr int32_t kSiblingsOther = 251;
inline constexpr int32_t kChildren = 252;
inline constexpr int32_t kChildrenCount = 253;
inline constexpr int32_t kChildrenBiological = 254;
inline constexpr int32_t kChildrenAdopted = 255;
inline constexpr int32_t kDeathCAUS = 258;
inline constexpr int32_t kPrivacyProfilesManual = 259;  // retired
// This row and Is_alias (261) both lead to IsLabel, 262. Replacement is therefore many to one:
// from the live id alone it cannot be told which old name a document used.
inline constexpr int32_t kExclude_from_report = 260;  // retired; now IsLabel
inline constexpr int32_t kIs_alias = 261;  // retired; now IsLabel
inline constexpr int32_t kIsLabel = 262;
inline constexpr int32_t kIsAdopted = 263;
inline constexpr int32_t kHyperlinkInternal = 264;
inline constexpr int32_t kHyperlink = 265;
inline constexpr int32_t kHyperlinkAction = 266;
inline constexpr int32_t kHyperlinkTarget = 267;
inline constexpr int32_t kHomepage = 268;
inline constexpr int32_t kEmail = 269;
// FAMC and FAMS are GEDCOM tags: the family a person is a child of and a family the person is a
// partner in. They are rows of their own beside kFamily (143) and kFamilies (230).
inline constexpr int32_t kFAMC = 270;
inline constexpr int32_t kFAMS = 271;
inline constexpr int32_t kPositionBoundary_rect = 272;  // retired; now Position.BoundaryRectangle
inline constexpr int32_t kSexualOrientation = 276;
inline constexpr int32_t kTransgender = 277;
inline constexpr int32_t kIllnesses = 278;
inline constexpr int32_t kPlaceCurrentLiving = 280;
inline constexpr int32_t kImmigrationPlaceFrom = 281;
inline constexpr int32_t kImmigrationDate = 282;
inline constexpr int32_t kEducationDiscipline = 283;
inline constexpr int32_t kEducationLevel = 284;
inline constexpr int32_t kIncome = 285;
inline constexpr int32_t kDisplayMultipleCultures = 286;
inline constexpr int32_t kDisplayImmigration = 287;
}  // namespace Individual

namespace Family {
// The shared record rows are spelled out here too, with RecordBase's numbers. Beyond them and the
// position block the numbers are the family's own: Comment is 56 here and 200 for an individual.
inline constexpr int32_t kTypeId = 201;
inline constexpr int32_t kBuiltInBound = 159;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kName = 3;
inline constexpr int32_t kDisplayText = 4;
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kPictures = 14;
inline constexpr int32_t kPicturesPrimary = 15;
inline constexpr int32_t kPicturesCount = 16;
inline constexpr int32_t kSources = 17;
inline constexpr int32_t kPrivacyProfiles = 19;  // retired
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kDisplayTextDimension = 50;
inline constexpr int32_t kIsLabel = 51;
inline constexpr int32_t kEnd_of_family = 52;  // retired; now EndOfFamily
inline constexpr int32_t kEndOfFamily = 53;
inline constexpr int32_t kFamilyLine = 54;
// The enumeration of this row can change while the program runs: RefreshFamilyRelationTexts
// chooses the relations on offer by a program option. Ask for the table again at each use instead
// of keeping its rows, or a list may show choices that no longer match the option.
inline constexpr int32_t kRelation = 55;
inline constexpr int32_t kComment = 56;
inline constexpr int32_t kParents = 57;
inline constexpr int32_t kHusband = 58;
inline constexpr int32_t kWife = 62;
inline constexpr int32_t kChildren = 66;
inline constexpr int32_t kChildrenCount = 67;
inline constexpr int32_t kChildrenOrder = 68;
inline constexpr int32_t kChildrenOrderUnknown = 69;
inline constexpr int32_t kChildrenAge = 70;
inline constexpr int32_t kAgeAtWeddingHusband = 73;
inline constexpr int32_t kAgeAtWeddingWife = 74;
inline constexpr int32_t kMarriageDate = 75;
// Replaced by Unions, id 77. The name lives on in the replacement paths of the rows below, which
// begin with "Marriages(0)", so it cannot be dropped without breaking those paths.
inline constexpr int32_t kMarriages = 76;  // retired; now Unions
inline constexpr int32_t kUnions = 77;
inline constexpr int32_t kRelationships = 79;
inline constexpr int32_t kPositionTopLeft = 81;
inline constexpr int32_t kPositionTopRight = 82;
inline constexpr int32_t kPositionWidth = 83;
inline constexpr int32_t kPositionBottom = 84;
inline constexpr int32_t kPositionBottomLeft = 85;
inline constexpr int32_t kPositionBottomRight = 86;
inline constexpr int32_t kPositionBottomWidth = 87;
// The points are 88 here, while links and shapes have them at 50 and households at 51. Take the
// constant from the namespace of the object at hand.
inline constexpr int32_t kPositionPoints = 88;
inline constexpr int32_t kDisplayColorLabel = 89;
inline constexpr int32_t kDisplayColorLabelFill = 90;
inline constexpr int32_t kDisplayColor = 91;
inline constexpr int32_t kDisplaySolidLine = 92;
// From here to 151 the retired rows held one marriage directly on the family. Their paths lead
// through the list of marriages to its first entry, and the row found belongs to the Marriage
// collection: Marriages(0).Place is Marriage::kPlace, id 34. In Family 34 is Position.z, so the id
// must be used with the collection that ResolveReplacement returns through its `where` argument
// and not with the family.
inline constexpr int32_t kMarriageComment = 120;  // retired; now Marriages(0).Comment
inline constexpr int32_t kMarriageReligiousDate = 121;  // retired; now Marriages(0).Date
inline constexpr int32_t kMarriageReligiousPlace = 122;  // retired; now Marriages(0).Place
inline constexpr int32_t kMarriageReligiousPriest = 123;  // retired; now Marriages(0).Officiator
inline constexpr int32_t kMarriageReligiousWitnesses = 124;  // retired; now Marriages(0).Witnesses
// No replacement is noted for this row, so there is no live id to lead its value to.
// ResolveReplacement answers null for a row that names nothing.
inline constexpr int32_t kMarriageReligiousReceptionPlace = 125;  // retired
inline constexpr int32_t kMarriageReligiousSource = 126;  // retired; now Marriages(0).Source
inline constexpr int32_t kMarriageReligiousIsAnnulled = 127;  // retired; now Marriages(0).IsAnnulled
// Two old spellings of one fact: 127 and 128 both lead to Marriage::kIsAnnulled, id 40, and so do
// the civil pair 136 and 137.
inline constexpr int32_t kMarriageReligiousAnnulled = 128;  // retired; now Marriages(0).IsAnnulled
inline constexpr int32_t kMarriageCivilDate = 131;  // retired; now Marriages(0).Date
inline constexpr int32_t kMarriageCivilPlace = 132;  // retired; now Marriages(0).Place
inline constexpr int32_t kMarriageCivilNotary = 133;  // retired; now Marriages(0).Officiator
inline constexpr int32_t kMarriageCivilWitnesses = 134;  // retired; now Marriages(0).Witnesses
inline constexpr int32_t kMarriageCivilSource = 135;  // retired; now Marriages(0).Source
inline constexpr int32_t kMarriageCivilIsAnnulled = 136;  // retired; now Marriages(0).IsAnnulled
inline constexpr int32_t kMarriageCivilAnnulled = 137;  // retired; now Marriages(0).IsAnnulled
inline constexpr int32_t kDivorceComment = 141;  // retired; now Marriages(0).Comment
// Separation and divorce fall together in the newer form: 142 and 145 both lead to
// Marriages(0).Divorce.Date, which is Marriage::kDivorceDate, id 46. Place and source pair up in
// the same way, 143 with 146 and 144 with 147. A document that has both gives two values for one
// row.
inline constexpr int32_t kSeparationDate = 142;  // retired; now Marriages(0).Divorce.Date
inline constexpr int32_t kSeparationPlace = 143;  // retired; now Marriages(0).Divorce.Place
inline constexpr int32_t kSeparationSource = 144;  // retired; now Marriages(0).Divorce.Source
inline constexpr int32_t kDivorceDate = 145;  // retired; now Marriages(0).Divorce.Date
inline constexpr int32_t kDivorcePlace = 146;  // retired; now Marriages(0).Divorce.Place
inline constexpr int32_t kDivorceSource = 147;  // retired; now Marriages(0).Divorce.Source
inline constexpr int32_t kSeparationRequested_by = 148;  // retired; now Marriages(0).Divorce.RequestedBy
inline constexpr int32_t kDivorceAgency = 149;  // retired; now Marriages(0).Divorce.Officiator
inline constexpr int32_t kDivorceLawyerHusband = 150;  // retired; now Marriages(0).Divorce.Attorney.Husband
inline constexpr int32_t kDivorceLawyerWife = 151;  // retired; now Marriages(0).Divorce.Attorney.Wife
inline constexpr int32_t kGotMarried = 152;
inline constexpr int32_t kAreTogether = 153;
inline constexpr int32_t kMarriage = 154;
// Retired without a noted replacement, although its neighbour Marriage (154) is live. The retired
// rows are not one closed range, so test the flag and not the number.
inline constexpr int32_t kDivorce = 155;  // retired
// CHIL is the GEDCOM tag for a child of a family; the document's own rows for children are 66 to
// 70.
inline constexpr int32_t kCHIL = 157;
// Replaced by DisplayText, id 4. IsLabel (51) is a different row and still live.
inline constexpr int32_t kLabel = 158;  // retired; now DisplayText
}  // namespace Family

namespace Marriage {
// Only eight of the shared rows are listed, without the picture rows 14 to 16. Bringing in
// RecordBase instead would let Props::Marriage::kPictures compile although no such row is named
// for marriages.
inline constexpr int32_t kTypeId = 223;
inline constexpr int32_t kBuiltInBound = 54;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kSources = 17;
// A marriage has no position block, so the numbers from 32 up are put to other use. The rows from
// here to 53 are also where the retired marriage and divorce rows of Family end up.
inline constexpr int32_t kType = 32;
inline constexpr int32_t kDate = 33;
inline constexpr int32_t kPlace = 34;
inline constexpr int32_t kOfficiatorTitle = 35;
inline constexpr int32_t kOfficiator = 36;
inline constexpr int32_t kWitnesses = 37;
inline constexpr int32_t kSource = 39;
inline constexpr int32_t kIsAnnulled = 40;
inline constexpr int32_t kDivorceDate = 46;
inline constexpr int32_t kDivorcePlace = 47;
inline constexpr int32_t kDivorceSource = 48;
inline constexpr int32_t kDivorceRequestedBy = 49;
inline constexpr int32_t kDivorceOfficiator = 50;
inline constexpr int32_t kDivorceAttorneyHusband = 51;
inline constexpr int32_t kDivorceAttorneyWife = 52;
inline constexpr int32_t kComment = 53;
}  // namespace Marriage

namespace PedigreeLink {
// The shared rows are listed one by one because the picture rows 14 to 16 are left out, as in
// Marriage.
inline constexpr int32_t kTypeId = 202;
inline constexpr int32_t kBuiltInBound = 80;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kSources = 17;
inline constexpr int32_t kPrivacyProfiles = 19;  // retired
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kPositionPoints = 50;
// The row has the same name as its collection: Props::PedigreeLink::kPedigreeLink is a property id
// (61), Props::PedigreeLink::kTypeId the kind code (202). The retired spelling with an underscore,
// 79, leads here.
inline constexpr int32_t kPedigreeLink = 61;
inline constexpr int32_t kTwin = 62;
inline constexpr int32_t kFamily = 63;
inline constexpr int32_t kIndividual = 64;
inline constexpr int32_t kParent = 65;
inline constexpr int32_t kChild = 66;
inline constexpr int32_t kPositionAuto = 67;
inline constexpr int32_t kDisplayColor = 68;
inline constexpr int32_t kDisplaySolidLine = 69;
inline constexpr int32_t kComment = 70;
inline constexpr int32_t kBirthDate = 71;
inline constexpr int32_t kAdoptionDate = 72;
inline constexpr int32_t kAdoptionAge = 73;
inline constexpr int32_t kAdoptionPlace = 74;
inline constexpr int32_t kAdoptionSource = 75;
inline constexpr int32_t kAdoptionAgency = 76;
inline constexpr int32_t kPedigree_link = 79;  // retired; now PedigreeLink
}  // namespace PedigreeLink

namespace Picture {
// A picture has Sources but none of the rows 14 to 16, so a picture does not itself list pictures.
// That is why the shared rows are spelled out.
inline constexpr int32_t kTypeId = 210;
inline constexpr int32_t kBuiltInBound = 64;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kSources = 17;
inline constexpr int32_t kPrivacyProfiles = 19;  // retired
inline constexpr int32_t kPathRelative = 30;
inline constexpr int32_t kPathPreserve = 31;
inline constexpr int32_t kPath = 32;
inline constexpr int32_t kPathFileUnique = 33;
inline constexpr int32_t kPathReport = 34;
// This row and the next are retired while the Cache row after them, 37, is live. A shared prefix
// or neighbouring number says nothing about whether a row is still written.
inline constexpr int32_t kCachePath = 35;  // retired
inline constexpr int32_t kCachePathDownloaded = 36;  // retired
inline constexpr int32_t kCacheFileMd5 = 37;
// Two generations of the same name: 40 and 41 both lead to Path.FileUnique, id 33. A chain from 40
// over 41 is not needed, as each notes the live name.
inline constexpr int32_t kFile_unique = 40;  // retired; now Path.FileUnique
inline constexpr int32_t kPathFile_unique = 41;  // retired; now Path.FileUnique
inline constexpr int32_t kLocation = 42;  // retired; now Path.Relative
inline constexpr int32_t kPathRelativePreserve_full_path = 43;  // retired
inline constexpr int32_t kPathLast_successful_access = 44;  // retired
inline constexpr int32_t kName = 45;
inline constexpr int32_t kComment = 46;
inline constexpr int32_t kDescription = 47;
inline constexpr int32_t kCacheFileSize = 51;
inline constexpr int32_t kCacheFileSizeKB = 52;
inline constexpr int32_t kCacheTimestampCollaboration = 53;
inline constexpr int32_t kCacheDimension = 54;
inline constexpr int32_t kCacheMegapixels = 55;
inline constexpr int32_t kCacheBPP = 56;
inline constexpr int32_t kCacheDPI = 58;
// The noted name is relative to the parent Cache and leads to Cache.FileSize, id 51, not to the
// row in KB at 52.
inline constexpr int32_t kCacheFile_size = 59;  // retired; now FileSize
inline constexpr int32_t kDate = 61;
inline constexpr int32_t kPlace = 62;
inline constexpr int32_t kSource = 63;
}  // namespace Picture

namespace Place {
inline constexpr int32_t kTypeId = 217;
inline constexpr int32_t kBuiltInBound = 68;
using namespace RecordBase;
// A name declared in this namespace itself hides one of the same name that the using directive
// brings in. A constant added here under a RecordBase name would thus compile and silently replace
// the shared number for Props::Place.
inline constexpr int32_t kParent = 32;
inline constexpr int32_t kChildren = 33;
inline constexpr int32_t kCategory = 34;
inline constexpr int32_t kName = 42;
inline constexpr int32_t kDescription = 43;
inline constexpr int32_t kStreet = 44;
inline constexpr int32_t kCity = 45;
inline constexpr int32_t kState = 46;
inline constexpr int32_t kCountry = 47;
inline constexpr int32_t kCounty = 48;
inline constexpr int32_t kZip = 49;
inline constexpr int32_t kComment = 50;
inline constexpr int32_t kLatitude = 51;
inline constexpr int32_t kLongitude = 52;
// Replaced by Zip, id 49.
inline constexpr int32_t kPostal_code = 62;  // retired; now Zip
inline constexpr int32_t kPrefix = 64;
inline constexpr int32_t kNameNarrative = 65;
inline constexpr int32_t kAddress = 66;
// ADDR is the GEDCOM tag for an address and has its own id beside Address (66). The two constants
// differ in more than case, so the case-blind name lookup keeps them apart.
inline constexpr int32_t kADDR = 67;
}  // namespace Place

namespace Education {
inline constexpr int32_t kTypeId = 220;
inline constexpr int32_t kBuiltInBound = 50;
using namespace RecordBase;
inline constexpr int32_t kProgram = 32;
inline constexpr int32_t kInstitution = 33;
inline constexpr int32_t kPlace = 34;
// A retired row in the midst of live ones; it leads to Institution, id 33. Its number stays taken
// and must not be given to a new row, or old values would be read as the new property.
inline constexpr int32_t kSchool = 35;  // retired; now Institution
inline constexpr int32_t kSource = 36;
inline constexpr int32_t kLevel = 37;
inline constexpr int32_t kLevelYears = 38;
inline constexpr int32_t kAchievement = 39;
inline constexpr int32_t kTermination = 40;
inline constexpr int32_t kDateStart = 41;
inline constexpr int32_t kDateEnd = 42;
inline constexpr int32_t kDuration = 43;
inline constexpr int32_t kStudyType = 44;
inline constexpr int32_t kComment = 45;
inline constexpr int32_t kStartDate = 46;  // retired; now DateStart
inline constexpr int32_t kEndDate = 47;  // retired; now DateEnd
inline constexpr int32_t kStudy_type = 48;  // retired; now StudyType
// The replacement here has to be read as a full name, Achievement, id 39. Taken relative to the
// parent Level it would lead back to this same row.
inline constexpr int32_t kLevelAchievement = 49;  // retired; now Achievement
}  // namespace Education

namespace Occupation {
inline constexpr int32_t kTypeId = 221;
inline constexpr int32_t kBuiltInBound = 47;
using namespace RecordBase;
inline constexpr int32_t kTitle = 32;
inline constexpr int32_t kCompany = 33;
inline constexpr int32_t kIndustry = 34;
inline constexpr int32_t kPlace = 35;
inline constexpr int32_t kSource = 36;
// Start, end and duration follow each other in three collections but from different numbers: 37
// here, 41 in Education and 42 in Contact. Code shared by the three has to take the ids from each
// namespace.
inline constexpr int32_t kDateStart = 37;
inline constexpr int32_t kDateEnd = 38;
inline constexpr int32_t kDuration = 39;
inline constexpr int32_t kWorkType = 40;
inline constexpr int32_t kTermination = 41;
inline constexpr int32_t kIncome = 42;
inline constexpr int32_t kComment = 43;
inline constexpr int32_t kWork_type = 44;  // retired; now WorkType
// The retired dates have the same numbers as in Contact, 45 and 46, but lead to different live
// ids: 37 and 38 here, 42 and 43 there.
inline constexpr int32_t kStartDate = 45;  // retired; now DateStart
inline constexpr int32_t kEndDate = 46;  // retired; now DateEnd
}  // namespace Occupation

namespace Contact {
inline constexpr int32_t kTypeId = 222;
inline constexpr int32_t kBuiltInBound = 48;
using namespace RecordBase;
inline constexpr int32_t kPlace = 32;
// The singular Source is a row of the collection's own, apart from the shared Sources (17). Its
// number varies: 33 here, 36 for education and occupation, 39 for a marriage and 63 for a picture.
inline constexpr int32_t kSource = 33;
inline constexpr int32_t kTelephone = 34;
inline constexpr int32_t kMobile = 35;
inline constexpr int32_t kFax = 36;
inline constexpr int32_t kEmail = 37;
inline constexpr int32_t kHomepage = 38;
inline constexpr int32_t kSummary = 39;
inline constexpr int32_t kComment = 40;
inline constexpr int32_t kType = 41;
inline constexpr int32_t kDateStart = 42;
inline constexpr int32_t kDateEnd = 43;
inline constexpr int32_t kDuration = 44;
inline constexpr int32_t kStartDate = 45;  // retired; now DateStart
inline constexpr int32_t kEndDate = 46;  // retired; now DateEnd
}  // namespace Contact

namespace SourceCitation {
inline constexpr int32_t kTypeId = 219;
inline constexpr int32_t kBuiltInBound = 65;
using namespace RecordBase;
// Parent and Children have the same numbers, 32 and 33, as in Place; the rows after them differ.
inline constexpr int32_t kParent = 32;
inline constexpr int32_t kChildren = 33;
inline constexpr int32_t kTitle = 34;
inline constexpr int32_t kSubtitle = 35;
inline constexpr int32_t kDescription = 36;
inline constexpr int32_t kMediaType = 37;
inline constexpr int32_t kOriginator = 38;
inline constexpr int32_t kEdition = 39;
inline constexpr int32_t kSeriesName = 40;
inline constexpr int32_t kSeriesIssue = 41;
inline constexpr int32_t kPublicationDate = 42;
inline constexpr int32_t kPublicationPlace = 43;
inline constexpr int32_t kPublicationPublisher = 44;
inline constexpr int32_t kUrl = 45;
inline constexpr int32_t kQuotedText = 46;
inline constexpr int32_t kWhereInSource = 47;
inline constexpr int32_t kRepository = 48;
inline constexpr int32_t kConfidenceLevel = 49;
inline constexpr int32_t kComment = 52;
inline constexpr int32_t kEditor = 53;
inline constexpr int32_t kISBN = 54;
inline constexpr int32_t kReferenceNumber = 55;
// The seven names in capitals, 56 to 62, are GEDCOM tags with ids of their own beside the
// document's rows. QUAY, for one, is GEDCOM's rating of the evidence, while the document's own row
// is ConfidenceLevel (49).
inline constexpr int32_t kAUTH = 56;
inline constexpr int32_t kABBR = 57;
inline constexpr int32_t kPUBL = 58;
inline constexpr int32_t kTEXT = 59;
inline constexpr int32_t kPAGE = 60;
inline constexpr int32_t kREPO = 61;
inline constexpr int32_t kQUAY = 62;
}  // namespace SourceCitation

namespace Occupancy {
// Only the kind code and the bound are named for this collection, and the shared rows are not
// brought in, so Props::Occupancy::kID does not compile. Its first custom tag has the id 29.
inline constexpr int32_t kTypeId = 218;
inline constexpr int32_t kBuiltInBound = 29;
}  // namespace Occupancy

namespace Bookmark {
inline constexpr int32_t kTypeId = 119;
inline constexpr int32_t kBuiltInBound = 40;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kSources = 17;
inline constexpr int32_t kHotKey = 32;
inline constexpr int32_t kName = 33;
inline constexpr int32_t kComment = 34;
// A bookmark has no position block: Position is 35, as for a map, and the map itself is 37. For a
// drawn object 37 is Position.IsHidden and the map is 36.
inline constexpr int32_t kPosition = 35;
inline constexpr int32_t kZoom = 36;
inline constexpr int32_t kZarqMap = 37;
inline constexpr int32_t kTargetType = 38;
inline constexpr int32_t kTarget = 39;
}  // namespace Bookmark

namespace EmotionalRelationship {
inline constexpr int32_t kTypeId = 211;
inline constexpr int32_t kBuiltInBound = 75;
using namespace RecordBase;
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kPositionPoints = 50;
inline constexpr int32_t kEmotionalLink = 61;
// The two ends, 62 and 63, and their maps, 70 and 71, have the same numbers in SocialRelationship,
// as do the points at 50. Comment does not: it is 64 here and 69 there.
inline constexpr int32_t kEntity1 = 62;
inline constexpr int32_t kEntity2 = 63;
inline constexpr int32_t kComment = 64;
inline constexpr int32_t kEntity1ZarqMap = 70;
inline constexpr int32_t kEntity2ZarqMap = 71;
// The retired rows 72 to 74 lead to 61, 62 and 63. In SocialRelationship the built-in rows end
// before 72, so the same numbers are custom tags there.
inline constexpr int32_t kEmotional_link = 72;  // retired; now EmotionalLink
inline constexpr int32_t kIndividual1 = 73;  // retired; now Entity1
inline constexpr int32_t kIndividual2 = 74;  // retired; now Entity2
}  // namespace EmotionalRelationship

namespace Twin {
inline constexpr int32_t kTypeId = 212;
inline constexpr int32_t kBuiltInBound = 63;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kSources = 17;
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kMultiples = 50;
inline constexpr int32_t kTwinLink = 51;
inline constexpr int32_t kFamily = 53;
inline constexpr int32_t kSiblings = 54;
inline constexpr int32_t kDisplayColor = 55;
inline constexpr int32_t kDisplaySolidLine = 56;
inline constexpr int32_t kDisplayVertical = 57;
inline constexpr int32_t kComment = 58;
inline constexpr int32_t kFamilyZarqMap = 60;
inline constexpr int32_t kSiblingsZarqMap = 61;
inline constexpr int32_t kTwin_link = 62;  // retired; now TwinLink
}  // namespace Twin

// The rows of the collections drawn as a text in a box (labels, social
// entities): position, text, box and comment.
namespace TextBox {
// Not a collection but a set of rows for others to bring in, so there is no kTypeId or bound here.
// Its names must stay different from those of RecordBase: a collection brings in both, and a name
// found in both would be ambiguous wherever it is used.
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kText = 50;
inline constexpr int32_t kTextDisplay = 51;
inline constexpr int32_t kTextDimension = 52;
inline constexpr int32_t kSlack = 53;
// Width and height belong to Position by name but lie among the text rows, outside the block 31 to
// 37. The width of a family has another number, 83.
inline constexpr int32_t kPositionWidth = 54;
inline constexpr int32_t kPositionHeight = 55;
inline constexpr int32_t kDisplayColorText = 56;
inline constexpr int32_t kDisplayColorFill = 57;
inline constexpr int32_t kDisplayColorBorder = 58;
inline constexpr int32_t kTextDrawOutline = 59;
inline constexpr int32_t kTextPadding = 60;
inline constexpr int32_t kTextAlignmentHorizontal = 61;
inline constexpr int32_t kTextAlignmentVertical = 62;
inline constexpr int32_t kDisplayBorderPattern = 63;
inline constexpr int32_t kDisplayBorderWidth = 64;
inline constexpr int32_t kComment = 65;
}  // namespace TextBox

namespace Label {
// All property names come from the two using directives. The bound is 67 while the last row named
// in TextBox is 65, so a row added to TextBox must fit below the bounds of both Label and
// SocialEntity.
inline constexpr int32_t kTypeId = 213;
inline constexpr int32_t kBuiltInBound = 67;
using namespace RecordBase;
using namespace TextBox;
}  // namespace Label

namespace Shape {
inline constexpr int32_t kTypeId = 214;
inline constexpr int32_t kBuiltInBound = 69;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
inline constexpr int32_t kHref = 6;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kReferences = 10;
inline constexpr int32_t kReferencesCount = 11;
inline constexpr int32_t kDependentsUI = 13;
inline constexpr int32_t kSources = 17;
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
// Points at 50 as for the links; their count is a row of its own at 51.
inline constexpr int32_t kPositionPoints = 50;
inline constexpr int32_t kPositionPointsCount = 51;
inline constexpr int32_t kDisplayPattern = 61;
inline constexpr int32_t kDisplayArrowBegin = 62;
inline constexpr int32_t kDisplayArrowEnd = 63;
inline constexpr int32_t kDisplayIsClosed = 64;
inline constexpr int32_t kDisplayColorLine = 65;
inline constexpr int32_t kDisplayColorFill = 67;
inline constexpr int32_t kComment = 68;
}  // namespace Shape

namespace Household {
inline constexpr int32_t kTypeId = 234;
inline constexpr int32_t kBuiltInBound = 57;
using namespace RecordBase;
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
// The objects take number 50 here, which moves the points to 51. This is the exception among the
// drawn objects that otherwise keep their points at 50.
inline constexpr int32_t kObjects = 50;
inline constexpr int32_t kPositionPoints = 51;
inline constexpr int32_t kObjectsExcluded = 52;
inline constexpr int32_t kDisplayPattern = 53;
inline constexpr int32_t kDisplayColorLine = 54;
inline constexpr int32_t kDisplayColorFill = 55;
inline constexpr int32_t kComment = 56;
}  // namespace Household

namespace SocialEntity {
inline constexpr int32_t kTypeId = 216;
inline constexpr int32_t kBuiltInBound = 67;
using namespace RecordBase;
// Contacts is no shared row, so it is declared here by itself, with the same number 18 as for an
// individual.
inline constexpr int32_t kContacts = 18;
using namespace TextBox;
}  // namespace SocialEntity

namespace SocialRelationship {
inline constexpr int32_t kTypeId = 230;
inline constexpr int32_t kBuiltInBound = 72;
using namespace RecordBase;
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kPositionPoints = 50;
inline constexpr int32_t kConnection = 61;
// The ends and their maps share their numbers with EmotionalRelationship, but the rows between
// them do not: 65 to 68 hold the line's colour, pattern and arrows here.
inline constexpr int32_t kEntity1 = 62;
inline constexpr int32_t kEntity2 = 63;
inline constexpr int32_t kDisplayColorLine = 65;
inline constexpr int32_t kDisplayPattern = 66;
inline constexpr int32_t kDisplayArrowBegin = 67;
inline constexpr int32_t kDisplayArrowEnd = 68;
inline constexpr int32_t kComment = 69;
inline constexpr int32_t kEntity1ZarqMap = 70;
inline constexpr int32_t kEntity2ZarqMap = 71;
}  // namespace SocialRelationship

namespace ReportingConnector {
inline constexpr int32_t kTypeId = 231;
inline constexpr int32_t kBuiltInBound = 29;
}  // namespace ReportingConnector

namespace ReportingComposite {
inline constexpr int32_t kTypeId = 232;
inline constexpr int32_t kBuiltInBound = 29;
}  // namespace ReportingComposite

namespace Secret {
inline constexpr int32_t kTypeId = 235;
inline constexpr int32_t kBuiltInBound = 54;
using namespace RecordBase;
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kColor = 50;
// The last named row is 51 while custom tags begin at 54. Take the start of the custom tags from
// the bound and never from the last constant plus one.
inline constexpr int32_t kComment = 51;
}  // namespace Secret

namespace SpecialSymbol {
inline constexpr int32_t kTypeId = 236;
inline constexpr int32_t kBuiltInBound = 55;
using namespace RecordBase;
inline constexpr int32_t kPosition = 31;
inline constexpr int32_t kPositionX = 32;  // Position.x
inline constexpr int32_t kPositionY = 33;  // Position.y
inline constexpr int32_t kPositionZ = 34;  // Position.z
inline constexpr int32_t kPositionSize = 35;
inline constexpr int32_t kPositionZarqMap = 36;
inline constexpr int32_t kPositionIsHidden = 37;
inline constexpr int32_t kSymbol = 50;
inline constexpr int32_t kColor = 51;
inline constexpr int32_t kComment = 52;
}  // namespace SpecialSymbol

namespace Tags {
// This kind code equals CCollectionSet::kTypeCode: the set of collections is itself the object of
// this kind and answers the ids below through its GetProperty.
inline constexpr int32_t kTypeId = 110;
inline constexpr int32_t kBuiltInBound = 17;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kZqID = 2;  // zqID
// A property id, not to be confused with the kind code of tag definitions, TagData::kTypeId (112).
// The shared rows must not be brought in here, since 15 and 16 are the picture rows in RecordBase.
inline constexpr int32_t kTagData = 15;
inline constexpr int32_t kDialogLayout = 16;
}  // namespace Tags

namespace Tag {
inline constexpr int32_t kTypeId = 111;
inline constexpr int32_t kBuiltInBound = 5;
inline constexpr int32_t kID = 1;
}  // namespace Tag

namespace TagData {
// CCollection::ListItems treats this kind code apart: for 112 it lists the visible custom tags,
// for others the tag groups.
inline constexpr int32_t kTypeId = 112;
inline constexpr int32_t kBuiltInBound = 35;
inline constexpr int32_t kName = 30;
// zqID is 31 for a tag definition and not the usual 2, so general code that reads id 2 does not
// reach it.
inline constexpr int32_t kZqID = 31;  // zqID
inline constexpr int32_t kDisplayName = 32;
inline constexpr int32_t kDescription = 33;
inline constexpr int32_t kType = 34;
}  // namespace TagData

namespace DialogLayout {
inline constexpr int32_t kTypeId = 113;
inline constexpr int32_t kBuiltInBound = 44;
// The ids of a tag group, 40 to 43, do not overlap those of a tag definition, 30 to 34, so an id
// passed to the wrong one of GetTagProperty and GetTagGroupProperty cannot be taken for a valid
// row of the other.
inline constexpr int32_t kName = 40;
inline constexpr int32_t kZqID = 41;  // zqID
inline constexpr int32_t kDescription = 42;
inline constexpr int32_t kTags = 43;
}  // namespace DialogLayout

namespace StrayObject {
inline constexpr int32_t kTypeId = 251;
// The bound leaves room above the last named row, 31: custom tag ids would count from 40. Of the
// shared rows only ID and DataLevel have constants here, with RecordBase's numbers 1 and 7.
inline constexpr int32_t kBuiltInBound = 40;
inline constexpr int32_t kID = 1;
inline constexpr int32_t kN = 3;
inline constexpr int32_t k0 = 5;
inline constexpr int32_t kDataLevel = 7;
inline constexpr int32_t kT = 31;
}  // namespace StrayObject

}  // namespace Props
