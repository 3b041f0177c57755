// The rows of the program's enumeration tables.

#include <string>
#include <vector>

#include "foundation/services/EnumTables.h"
#include "platform/IcuCountries.h"

namespace Enums {

// The end row has no name, so EnumTextFromId and EnumDisplayText do not consult the dictionary; a
// translation needs EnumTranslatedTextFromId with the name "Gender". The row with id 0 stands last
// because AppendEnumMenuItems stops there: a menu offers the three rows above it. In a combo with
// a blank item, the value 0 selects "Unknown Gender" rather than the blank.
const EnumEntry Gender[] = {
    {1, "M", "Male"},
    {2, "F", "Female"},
    {3, "P", "Pet"},
    {0, "", "Unknown Gender"},
    {0, nullptr, nullptr},
};

// Rows without a text are extra keys: "EngagementAndDecease" reads as 7, and EnumKeyFromId gives
// "Engagement" back, so the difference is not kept. They must stay below the row whose key is to
// be written. "Liaison" is different, since 31 has no other row: it is not offered in lists but is
// still shown for values that hold it. The ids 10, 14, 17, 20 and 25 have no row.
const EnumEntry FamilyRelation[] = {
    {1, "Marriage", "Marriage"},
    {2, "Separation", "Separation in fact"},
    {3, "SeparationLegal", "Legal separation"},
    {4, "Divorce", "Divorce"},
    {5, "Nullity", "Nullity"},
    {6, "Widowed", "Widowed"},
    {7, "Engagement", "Engagement"},
    {8, "EngagementAndCohabitation", "Engagement and cohabitation"},
    {9, "EngagementAndSeparation", "Engagement and separation"},
    {7, "EngagementAndDecease", nullptr},
    {11, "LegalCohabitation", "Legal cohabitation"},
    {12, "LegalCohabitationAndSeparation", "Legal cohabitation and separation in fact"},
    {13, "LegalCohabitationAndLegalSeparation", "Legal cohabitation and official (legal) separation"},
    {11, "LegalCohabitationAndDecease", nullptr},
    {15, "Cohabitation", "Cohabitation"},
    {16, "CohabitationAndSeparation", "Cohabitation and separation"},
    {15, "CohabitationAndDecease", nullptr},
    {18, "NonSentimentalCohabitation", "Non-sentimental cohabitation"},
    {19, "NonSentimentalCohabitationAndSeparation", "Non-sentimental cohabitation and separation"},
    {18, "NonSentimentalCohabitationAndDecease", nullptr},
    {21, "CommittedRelationship", "Committed (long-term) relationship"},
    {22, "CommittedRelationshipAndSeparation", "Committed relationship and separation"},
    {23, "CasualRelationship", "Casual relationship or dating (short-term)"},
    {24, "CasualRelationshipAndSeparation", "Casual relationship and separation"},
    {23, "CasualRelationshipAndDecease", nullptr},
    {26, "TemporaryRelation", "Temporary relation / One night stand"},
    {27, "LoveAffair", "Love Affair"},
    {28, "LoveAffairAndSeparation", "Love Affair and separation"},
    {29, "Rape", "Rape / Force relationship"},
    {31, "Liaison", nullptr},
    {30, "Other", "Other or Unknown"},
    {1, "Married", nullptr},
    {7, "Engaged", nullptr},
    {15, "LivingTogether", nullptr},
    {2, "Separated", nullptr},
    {4, "Divorced", nullptr},
    {23, "Dating", nullptr},
    {24, "DatingAndSeparation", nullptr},
    {23, "DatingAndDecease", nullptr},
    {0, nullptr, "FamilyRelation"},
};

// There is no row for 0, so an unset value differs from "Unknown", which is 3. The keys are single
// letters for yes and no: "Yes" fails in EnumIdFromKey with -1, while EnumIdFromKeyOrText finds it
// by its text and gives 1.
const EnumEntry YesNoUnknown[] = {
    {1, "Y", "Yes"},
    {2, "N", "No"},
    {3, "Unknown", "Unknown / Maybe"},
    {0, nullptr, "YesNoUnknown"},
};

// Each group starts at a multiple of five, with plus one higher and minus two higher: A is 15, A+
// is 16, A- is 17. The keys spell out the sign because '+' cannot stand in an XML name; the text
// "A+" is still found by EnumIdFromKeyOrText.
const EnumEntry BloodType[] = {
    {10, "O", "O"},       {11, "OPlus", "O+"},   {12, "OMinus", "O-"},   {15, "A", "A"},
    {16, "APlus", "A+"},  {17, "AMinus", "A-"},  {20, "B", "B"},         {21, "BPlus", "B+"},
    {22, "BMinus", "B-"}, {25, "AB", "AB"},      {26, "ABPlus", "AB+"},  {27, "ABMinus", "AB-"},
    {30, "Unknown", "Unknown"},
    {0, nullptr, "BloodType"},
};

// Row order is the order shown, not id order: "Circumcision" is 7 but comes second. "None" is a
// value of its own with id 4 and must not be confused with the unset 0, which has no row.
const EnumEntry CeremonyType[] = {
    {1, "Baptism", "Baptism"},
    {7, "Circumcision", "Brith-Milah (circumcision)"},
    {2, "Christening", "Christening"},
    {3, "Confirmation", "Confirmation"},
    {4, "None", "None"},
    {5, "Other", "Other"},
    {6, "Unknown", "Unknown"},
    {0, nullptr, "CeremonyType"},
};

// The rows run almost alphabetically for display, while the ids follow no order: "Attorney" comes
// first with 9 and "Pastor" has 1. Rows may be moved without harm to stored ids, but an id must
// stay with its key. 16 and 17 have no row.
const EnumEntry Officiator[] = {
    {9, "Attorney", "Attorney"}, {13, "Bishop", "Bishop"},   {14, "Canon", "Canon"},     {10, "Curate", "Curate"},
    {12, "Dean", "Dean"},        {7, "Doctor", "Doctor"},    {5, "Father", "Father"},    {15, "Midwife", "Midwife"},
    {3, "Minister", "Minister"}, {18, "Mohel", "Mohel"},     {8, "Notary", "Notary"},    {1, "Pastor", "Pastor"},
    {6, "Rabbi", "Rabbi"},       {2, "Reverend", "Reverend"}, {4, "Priest", "Priest"},   {11, "Vicar", "Vicar"},
    {0, nullptr, "Officiator"},
};

// Related causes stand together, so the ids jump: "Stroke" is 16 and follows "Natural", which is
// 1. "AtBirth" is an extra key for 9; it reads as "Stillbirth" and is written back under that key.
// The ids run from 1 to 27 without a gap, then comes 32.
const EnumEntry CauseOfDeath[] = {
    {1, "Natural", "Natural / Old Age"},
    {16, "Stroke", "Stroke"},
    {20, "HeartAttack", "Heart Attack"},
    {21, "CardiacArrest", "Cardiac Arrest"},
    {22, "HeartDisease", "Other Heart Disease"},
    {3, "Cancer", "Cancer"},
    {24, "Diabetes", "Diabetes"},
    {25, "Alzheimer", "Alzheimer"},
    {26, "Nephritis", "Nephritis / Kidney Failure"},
    {23, "RespiratoryOrPneumonia", "Respiratory Problem and/or Pneumonia"},
    {27, "AIDS", "AIDS / HIV"},
    {2, "Medical", "Other Medical Problem"},
    {4, "Accident", "Accident / Injury"},
    {5, "Murder", "Murder / Assassination"},
    {12, "War", "War"},
    {13, "Execution", "Execution"},
    {14, "Holocaust", "Holocaust"},
    {15, "Terrorist", "Terrorist Attack"},
    {6, "Suicide", "Suicide"},
    {19, "GivingBirth", "Giving Birth"},
    {7, "Abortion", "Abortion"},
    {8, "Miscarriage", "Miscarriage (death of a fetus having less than 28 completed weeks)"},
    {9, "Stillbirth", "Stillbirth / At Birth (delivery of a dead fetus at or after 28 completed weeks)"},
    {9, "AtBirth", nullptr},
    {18, "Infant", "Infant (death of a liveborn child during its first year of life)"},
    {17, "ChildhoodDisease", "Childhood Disease (child must be younger than the age of 8)"},
    {32, "NaturalHazards", "Natural Hazards (Earthquakes, Volcanoes, Wildfires, Floods, Tsunamis)"},
    {10, "Unknown", "Unknown / Mystery"},
    {11, "Other", "Other"},
    {0, nullptr, "CauseOfDeath"},
};

// Here the ids 1 to 7 follow the row order, so a menu with base 500 uses the commands 501 to 507.
// "Unknown" is a chosen value with id 6, apart from 0 for nothing chosen.
const EnumEntry BodyDisposition[] = {
    {1, "Burial", "Burial"},
    {2, "Cremation", "Cremation"},
    {3, "Entombment", "Entombment"},
    {4, "BodyDonation", "Body Donation"},
    {5, "BodyNeverFound", "Body Never Found"},
    {6, "Unknown", "Unknown / Don't Know"},
    {7, "Other", "Other"},
    {0, nullptr, "BodyDisposition"},
};

// The rows show the ids 4, 1, 3, 2, so the position of an item in a list says nothing about its
// id. The id travels as item data for that reason.
const EnumEntry MedicalSymbol[] = {
    {4, "Carrier", "Carrier"},
    {1, "Affected", "Affected"},
    {3, "AffectedByHearsay", "Affected By Hearsay"},
    {2, "PossiblyAffected", "Possibly Affected"},
    {0, nullptr, "MedicalSymbol"},
};

// The empty key stands first with id 0, so AppendEnumMenuItems stops at once and makes no items
// from this table. In XML its text becomes the _Blank attribute. "None" is id 5, an explicit
// choice, and the angle brackets of its text are encoded when written.
const EnumEntry HyperlinkAction[] = {
    {0, "", "Automatic"},
    {2, "External", "External Hyperlink"},
    {1, "Next", "Next Hyperlink"},
    {3, "Homepage", "Homepage"},
    {4, "Email", "Email"},
    {5, "None", "<No Action>"},
    {0, nullptr, "HyperlinkAction"},
};

// The ids rise with the size but leave out 4, 6, 8 and 10. A stored 4 matches no row:
// EnumTextFromId gives an empty text, and a combo adds "<Other>" with 4 as its data, so the value
// is not turned into a neighbouring size.
const EnumEntry ObjectSize[] = {
    {3, "T", "Tiny"},
    {5, "S", "Small"},
    {7, "M", "Medium"},
    {9, "L", "Large"},
    {11, "X", "Extra Large"},
    {12, "XX", "Extra Extra Large"},
    {13, "XXX", "Huge"},
    {14, "XXXX", "Jumbo"},
    {0, nullptr, "ObjectSize"},
};

// With no name in the end row the English texts are shown, unless the calling thread's override
// supplies others. FindEnumTable still finds the table, because the registry carries its name
// separately.
const EnumEntry SexualOrientation[] = {
    {1, "Heterosexual", "Heterosexual"},
    {2, "Homosexual", "Homosexual"},
    {3, "Bisexual", "Bisexual"},
    {4, "HeteroFlexible", "HeteroFlexible"},
    {5, "Asexual", "Asexual"},
    {6, "Unknown", "Unknown"},
    {0, nullptr, nullptr},
};

// The ids are the single bits 0x10 and 0x20, not 1 and 2. Numbering them by row order would change
// the meaning of stored values.
const EnumEntry TransgenderDirection[] = {
    {16, "ManToWoman", "Man To Woman"},
    {32, "WomanToMan", "Woman To Man"},
    {0, nullptr, nullptr},
};

// "Both" is a row of its own with id 3, and lookups treat it like any other id. The key and the
// text of id 4 differ: "Unknown" is found as a key, "don't know" only through EnumIdFromKeyOrText,
// and both give 4.
const EnumEntry HusbandOrWife[] = {
    {1, "Husband", "Husband"},
    {2, "Wife", "Wife"},
    {3, "Both", "Both / Mutual Agreement"},
    {4, "Unknown", "Don't Know"},
    {0, nullptr, "HusbandOrWife"},
};

// Without a row for 0 the way the combo is filled matters: FillComboFromEnumWithBlank selects its
// empty item for 0, whereas FillComboFromEnum finds no row and adds "<Other>" with data 0.
const EnumEntry FamilyLine[] = {
    {1, "NoMoreChildren", "No more children"},
    {2, "PossiblyMoreChildren", "Possibly more children"},
    {3, "ToBeCompleted", "To be completed"},
    {0, nullptr, "FamilyLine"},
};

// The combined form, id 3, is shown between "Religious" and "Civil", which is 2. The '&' in its
// text is why texts must pass through the HTML encoder before they enter an attribute.
const EnumEntry MarriageType[] = {
    {1, "Religious", "Religious Marriage"},
    {3, "ReligiousCivil", "Religious & Civil Marriage"},
    {2, "Civil", "Civil Marriage"},
    {4, "CommitmentCeremony", "Commitment Ceremony"},
    {5, "Other", "Other"},
    {0, nullptr, "MarriageType"},
};

// One row names the parent and three name kinds of child, and the fill routines offer all four
// without distinction. Lookup ignores case, so "ADOPTED" gives 3, while a key that is not listed
// gives -1 rather than 0.
const EnumEntry PedigreeLink[] = {
    {1, "Parent", "Parent"},
    {2, "Biological", "Biological Child"},
    {3, "Adopted", "Adopted Child"},
    {4, "Foster", "Foster Child"},
    {0, nullptr, "PedigreeLink"},
};

// The twelve rows at the end accept keys in lower case with underscores. Ignoring case is not
// enough for them, since "hostile_distant" and "HostileDistant" differ by the underscore; both
// read as 10, and the second is written. The rows with a text use every id from 1 to 37, so a new
// link needs 38 or above. The order is that of display, as with "AbuseEmotional", 20, before
// "AbuseSexual", 19.
const EnumEntry EmotionalLink[] = {
    {5, "Plain", "Plain / Normal"},
    {3, "Indifferent", "Indifferent / Apathetic"},
    {4, "Distant", "Distant / Poor"},
    {1, "Cutoff", "Cutoff / Estranged"},
    {2, "CutoffRepaired", "Cutoff Repaired"},
    {25, "Discord", "Discord / Conflict"},
    {26, "Hate", "Hate"},
    {28, "Harmony", "Harmony"},
    {6, "Friendship", "Friendship / Close"},
    {7, "Intimacy", "Intimacy / Very Close"},
    {29, "Love", "Love"},
    {30, "InLove", "In Love"},
    {36, "Psyritual", "Psyritual"},
    {8, "Fused", "Fused"},
    {27, "Distrust", "Distrust"},
    {9, "Hostile", "Hostile"},
    {10, "HostileDistant", "Distant / Hostile"},
    {11, "HostileClose", "Close / Hostile"},
    {12, "HostileFused", "Fused / Hostile"},
    {13, "Violence", "Violence"},
    {14, "ViolenceDistant", "Distant / Violence"},
    {15, "ViolenceClose", "Close / Violence"},
    {16, "ViolenceFused", "Fused / Violence"},
    {17, "Abuse", "Abuse"},
    {18, "AbusePhysical", "Physical Abuse"},
    {20, "AbuseEmotional", "Emotional Abuse"},
    {19, "AbuseSexual", "Sexual Abuse"},
    {21, "AbuseNeglect", "Neglect (abuse)"},
    {34, "Manipulative", "Manipulative"},
    {33, "Controlling", "Controlling"},
    {35, "Jealous", "Jealous"},
    {22, "FocusedOn", "Focused On"},
    {37, "FocusedOnNegatively", "Focused On Negatively"},
    {32, "Fan", "Fan / Admirer"},
    {31, "Limerence", "Limerence"},
    {23, "NeverMet", "Never Met"},
    {24, "Other", "Other"},
    {10, "hostile_distant", nullptr},
    {11, "hostile_close", nullptr},
    {12, "hostile_fused", nullptr},
    {14, "violence_distant", nullptr},
    {15, "violence_close", nullptr},
    {16, "violence_fused", nullptr},
    {18, "abuse_physical", nullptr},
    {20, "abuse_emotional", nullptr},
    {19, "abuse_sexual", nullptr},
    {21, "abuse_neglect", nullptr},
    {22, "focused_on", nullptr},
    {23, "never_met", nullptr},
    {0, nullptr, "EmotionalLink"},
};

// "Unknown" is stored as 3, so a twin link of unknown kind can be told from 0, which has no row
// here.
const EnumEntry TwinLink[] = {
    {1, "Fraternal", "Fraternal"},
    {2, "Identical", "Identical"},
    {3, "Unknown", "Unknown"},
    {0, nullptr, "TwinLink"},
};

// Centre is the value 0 and has an empty key, so EnumKeyFromId gives "" for it. The word "Center"
// is therefore no key: EnumIdFromKey returns -1 for it, and EnumIdFromKeyOrText finds the text and
// returns 0.
const EnumEntry TextAlignmentHorizontal[] = {
    {0, "", "Center"},
    {1, "Left", "Left"},
    {2, "Right", "Right"},
    {0, nullptr, "TextAlignmentHorizontal"},
};

// Built like the horizontal table, with 0 as centre. The ids 1 and 2 mean top and bottom here but
// left and right there, so an id makes sense only together with its table.
const EnumEntry TextAlignmentVertical[] = {
    {0, "", "Center"},
    {1, "Top", "Top"},
    {2, "Bottom", "Bottom"},
    {0, nullptr, "TextAlignmentVertical"},
};

// Key and text are the same pattern. Apart from "_", the keys cannot begin an XML name, so
// WriteEnumTableXml puts them into ID attributes, as in an E element with the ID "-..". Keys are
// compared to their end, which keeps "-.", "-.." and "-..." apart as 3, 4 and 5.
const EnumEntry PatternLine[] = {
    {1, "-", "-"},
    {2, ".", "."},
    {3, "-.", "-."},
    {4, "-..", "-.."},
    {5, "-...", "-..."},
    {6, "_", "_"},
    {7, "-*", "-*"},
    {8, ".*", ".*"},
    {9, "-*.*", "-*.*"},
    {10, "-*.*.*", "-*.*.*"},
    {11, "-*.*.*.*", "-*.*.*.*"},
    {12, "..*", "..*"},
    {0, nullptr, "PatternLine"},
};

// The arrow heads a line may carry at either end (0, no head, is the value
// left out). The ids are the styles the arrow drawing knows.
const EnumEntry ArrowStyle[] = {
    {1, "Open", "Open arrow"},
    {2, "Double", "Double arrow"},
    {3, "Filled", "Filled arrow"},
    {4, "Hollow", "Hollow arrow"},
    {0, nullptr, nullptr},
};

// The letters are shown as they are, since the table names no dictionary section. The key "E" is
// also the element name used for keys that cannot be names; it is written without an ID attribute,
// so EnumKeyOfXmlElement falls back to the name and still returns "E".
const EnumEntry LetterCode[] = {
    {1, "Y", "Y"},
    {2, "D", "D"},
    {3, "S", "S"},
    {4, "E", "E"},
    {0, nullptr, nullptr},
};

// "Caretaker" has 90 although it stands between 5 and 6, and "Other" has 99; the rest run from 1
// to 28. A menu of these thirty rows therefore reaches up to baseCommand + 99, and that whole
// range of commands must be kept free.
const EnumEntry SocialConnection[] = {
    {1, "Acquaintance", "Acquaintance"},
    {2, "Advisor", "Advisor of"},
    {3, "Associate", "Associate with"},
    {4, "Attending", "Attending"},
    {5, "Babysitter", "Babysitter"},
    {90, "Caretaker", "Caretaker of"},
    {6, "Competitor", "Competitor of"},
    {7, "Customer", "Customer of"},
    {8, "Director", "Director of"},
    {9, "Employee", "Employee of"},
    {10, "Funding", "Funding of"},
    {11, "Godparent", "Godparent of"},
    {12, "Investor", "Investor of"},
    {13, "Know", "Know each other"},
    {14, "LivesWith", "Lives with"},
    {15, "Member", "Member of"},
    {16, "Manager", "Manager of"},
    {17, "NamedAfter", "Named After"},
    {18, "Neighbor", "Neighbor"},
    {19, "Pupil", "Pupil of"},
    {20, "Relative", "Relative of"},
    {21, "Reporting", "Reporting to"},
    {22, "Representative", "Representative of"},
    {23, "Roommate", "Roommate"},
    {24, "Subordinate", "Subordinate of"},
    {25, "Supervisor", "Supervisor of"},
    {26, "Teacher", "Teacher of"},
    {27, "WorkAt", "Work at"},
    {28, "WorkWith", "Work with"},
    {99, "Other", "Other"},
    {0, nullptr, "SocialConnection"},
};

// Here 0 is a named value and not an unset one. An empty key also reads as 0 and so means
// "Immigration", a combo selects that row for 0 even when a blank item was added, and a menu gets
// no items because its first row ends the walk. The registry lists the table under two names, so a
// change here affects both.
const EnumEntry Immigration[] = {
    {0, "Immigration", "Immigration"},
    {1, "MultipleCultures", "Multiple Cultures"},
    {0, nullptr, nullptr},
};

// The ids 1 to 8 each have one extra key at the end. Most differ from the main key by case and
// underscore, as "work_field" for "WorkField", but "office" stands for "AdministrativeFacility".
// The rows are nearly alphabetical with "Other" last, so a new category goes where it should be
// shown, with an id not yet used.
const EnumEntry PlaceCategory[] = {
    {1, "AdministrativeFacility", "Administrative Facility"},
    {9, "Canton", "Canton"},
    {5, "CelebrationHall", "Celebration Hall"},
    {10, "Cemetery", "Cemetery"},
    {11, "Church", "Church"},
    {12, "City", "City"},
    {13, "College", "College"},
    {6, "ConcentrationCamp", "Concentration Camp"},
    {14, "County", "County"},
    {15, "Country", "Country"},
    {16, "Court", "Court"},
    {17, "Department", "Department"},
    {20, "Domicile", "Domicile"},
    {21, "EducationalInstitute", "Educational Institute"},
    {22, "Factory", "Factory"},
    {23, "Farm", "Farm"},
    {2, "GovernmentOffice", "Government Office"},
    {24, "HealthFacility", "Health Facility"},
    {25, "Hospital", "Hospital"},
    {26, "House", "House"},
    {27, "Jail", "Jail"},
    {30, "Landscape", "Landscape"},
    {8, "MilitaryBase", "Military Base"},
    {32, "Municipality", "Municipality"},
    {33, "Province", "Province"},
    {34, "Region", "Region"},
    {35, "ReligiousFacility", "Religious Facility"},
    {36, "Road", "Road"},
    {37, "School", "School"},
    {38, "State", "State"},
    {39, "Synagogue", "Synagogue"},
    {40, "Town", "Town"},
    {41, "Temple", "Temple"},
    {42, "TransportationFacility", "Transportation Facility"},
    {43, "University", "University"},
    {44, "Village", "Village"},
    {7, "WarField", "War Field"},
    {46, "Waters", "Waters"},
    {4, "WorkField", "Work Field"},
    {3, "WorkOffice", "Work Office"},
    {99, "Other", "Other"},
    {4, "work_field", nullptr},
    {3, "work_office", nullptr},
    {2, "government_office", nullptr},
    {1, "office", nullptr},
    {5, "celebration_hall", nullptr},
    {6, "concentration_camp", nullptr},
    {7, "war_field", nullptr},
    {8, "military_base", nullptr},
    {0, nullptr, "PlaceCategory"},
};

// The key "_" is a chosen blank prefix with id 1, different from 0, where nothing was chosen. The
// other keys leave out the spaces of their texts: "in the" is not the key "InThe", so
// EnumIdFromKey gives -1 and EnumIdFromKeyOrText gives 3.
const EnumEntry PlacePrefix[] = {
    {1, "_", "<blank>"}, {2, "In", "in"},      {3, "InThe", "in the"}, {4, "InA", "in a"},
    {5, "At", "at"},     {6, "AtThe", "at the"}, {7, "AtA", "at a"},   {8, "On", "on"},
    {9, "OnThe", "on the"}, {10, "OnA", "on a"}, {11, "To", "to"},     {12, "ToThe", "to the"},
    {13, "ToA", "to a"},
    {0, nullptr, "PlacePrefix"},
};

// The six extra keys fold finer kinds into broader ones: "CD", "DVD", "ElectronicFile" and "Email"
// read as 1, "Card" as 2 and "Film" as 3. Writing the value again gives the broader key, and
// EnumTextFromKey shows "Electronic Document (email, file)" for "DVD".
const EnumEntry SourceMediaType[] = {
    {10, "Audio", "Audio (Cassette, CD, MP3)"},
    {11, "Book", "Book"},
    {12, "Census", "Census"},
    {13, "Certificate", "Certificate"},
    {14, "Deed", "Deed"},
    {15, "Document", "Document (hardcopy on paper, tax record)"},
    {1, "ElectronicDocument", "Electronic Document (email, file)"},
    {3, "Fiche", "Fiche / Microfiche / Microfilm / Film"},
    {23, "Individual", "Individual"},
    {24, "Interview", "Interview"},
    {2, "Letter", "Letter / Card"},
    {30, "Magazine", "Magazine"},
    {31, "Manuscript", "Manuscript"},
    {32, "Map", "Map"},
    {33, "Newspaper", "Newspaper"},
    {34, "Photo", "Photo"},
    {35, "Tombstone", "Tombstone / Gravestone"},
    {36, "Video", "Video / Movie (Tape, Cassette, CD/DVD, MPEG)"},
    {37, "Web", "Website / URL"},
    {99, "Other", "Other"},
    {1, "CD", nullptr},
    {1, "DVD", nullptr},
    {1, "ElectronicFile", nullptr},
    {1, "Email", nullptr},
    {2, "Card", nullptr},
    {3, "Film", nullptr},
    {0, nullptr, "SourceMediaType"},
};

// The digits are extra keys, not ids: the key "0" reads as 10 and "3" as 13. An empty key still
// gives 0, so it stays apart from the key "0". Having no text, the digit rows are left out of
// lists and of the table's XML.
const EnumEntry ConfidenceLevel[] = {
    {10, "Unreliable", "Unreliable evidence or estimated data"},
    {11, "Questionable",
     "Questionable reliability of evidence (interviews, census, oral genealogies, or potential for bias for "
     "example, an autobiography)"},
    {12, "Secondary", "Secondary evidence, data officially recorded sometime after event"},
    {13, "Primary", "Direct and primary evidence used, or by dominance of the evidence"},
    {10, "0", nullptr},
    {11, "1", nullptr},
    {12, "2", nullptr},
    {13, "3", nullptr},
    {0, nullptr, "ConfidenceLevel"},
};

// Ids rise with the row order but with gaps, such as 1, 4, 8, 12. The key "post_doctorate" has a
// text and is the only row of 23, so unlike the underscored keys of other tables it is the one
// written.
const EnumEntry EducationLevel[] = {
    {1, "Illiterate", "Illiterate"},
    {4, "Elementary", "Primary / Elementary"},
    {8, "Junior", "Secondary / Junior"},
    {12, "High", "High School"},
    {13, "Professional", "Professional / Technical"},
    {14, "College", "College"},
    {15, "Undergraduate", "Undergraduate / Bachelors"},
    {16, "MBA", "MBA"},
    {17, "Masters", "Masters"},
    {19, "Doctorate", "Doctorate"},
    {20, "PhD", "Ph.D."},
    {23, "post_doctorate", "Post Doctorate"},
    {0, nullptr, nullptr},
};

// The extra keys begin with a digit, which an XML name may not do; the main keys put "Completed"
// in front. "1year" and "Completed1year" both read as 23. The registry offers this table under a
// second name as well, so both names see the same rows.
const EnumEntry EducationCompletion[] = {
    {1, "StillAttending", "Still Attending"},
    {21, "Completed1session", "1 Session"},
    {22, "Completed2sessions", "2 Sessions"},
    {23, "Completed1year", "1 Year"},
    {24, "Completed2years", "2 Years"},
    {25, "Completed3years", "3 Years"},
    {26, "Completed4years", "4 Years"},
    {5, "Failed", "Failed (no certificate or diploma)"},
    {2, "Pass", "Pass"},
    {4, "Certificate", "Certificate"},
    {3, "Diploma", "Diploma"},
    {13, "Other", "Other"},
    {6, "Unknown", "Unknown / Don't Know"},
    {21, "1session", nullptr},
    {22, "2sessions", nullptr},
    {23, "1year", nullptr},
    {24, "2years", nullptr},
    {25, "3years", nullptr},
    {26, "4years", nullptr},
    {0, nullptr, nullptr},
};

// No row has 8: EnumKeyFromId gives "" for it, the same answer as for 0. "Unknown" is 9 and
// "Other" is 7, and both are values a user can choose.
const EnumEntry EducationTermination[] = {
    {1, "StillAttending", "Still Attending"},
    {2, "Completion", "Completed the course / program"},
    {3, "Graduation", "Graduated (passed required examinations)"},
    {4, "DropOut", "Drop Out (abandoned school / institution)"},
    {5, "Expulsion", "Expulsion from school / institution"},
    {6, "Transfer", "Transfer to another school / institution"},
    {7, "Other", "Other"},
    {9, "Unknown", "Unknown / Don't Know"},
    {0, nullptr, "EducationTermination"},
};

// "Full" and "Part" have the same ids as in WorkType, but the tables part after that: "Other" is 5
// here and 9 there, and 3 is night time here but seasonal work there.
const EnumEntry StudyType[] = {
    {1, "Full", "Full Time"},
    {2, "Part", "Part Time"},
    {3, "Night", "Night Time"},
    {4, "Distant", "Distance Education"},
    {5, "Other", "Other"},
    {0, nullptr, "StudyType"},
};

// The keys are lower case with underscores and are written that way, though lookup accepts any
// case. Ids come in blocks with gaps between them, and "services", 89, is shown before "religion",
// 84. Without a dictionary name the long English texts are what lists show.
const EnumEntry Industry[] = {
    {1, "agribusiness", "Agribusiness (agriculture technology, services and equipment manufacturing)"},
    {2, "agriculture_crop", "Agriculture (grain crop production)"},
    {3, "agriculture_fruits", "Agriculture (fruits production)"},
    {4, "agriculture_vegetables", "Agriculture (vegetables production)"},
    {5, "agriculture_dairy", "Agriculture (dairy production)"},
    {6, "agriculture_meat", "Agriculture (meat production)"},
    {7, "fishing", "Fishing"},
    {8, "beverages", "Beverages"},
    {9, "food_processing", "Food Processing"},
    {10, "restaurant", "Restaurant"},
    {11, "tobacco", "Tobacco"},
    {15, "textile", "Textile"},
    {16, "apparel", "Apparel"},
    {17, "leather", "Leather"},
    {18, "jewelry", "Jewelry"},
    {20, "aircraft", "Aircraft"},
    {21, "automobile", "Automobile"},
    {22, "boat", "Boat"},
    {23, "transportation_equipment", "Transportation (equipment)"},
    {24, "transportation_logistics", "Transportation (logistics)"},
    {30, "construction_housing", "Construction (housing)"},
    {31, "construction_other", "Construction (other)"},
    {32, "architecture", "Architecture"},
    {33, "wood_furniture", "Wood and Furniture"},
    {34, "lumber", "Lumber"},
    {35, "paper", "Paper"},
    {36, "printing", "Printing"},
    {40, "manufacturing", "Manufacturing"},
    {41, "industrial_supply", "Industrial Supply"},
    {42, "mining", "Mining"},
    {43, "steel", "Steel"},
    {44, "energy", "Energy"},
    {45, "waste_management", "Waste Management"},
    {50, "biotechnology", "Biotechnology"},
    {51, "pharmaceuticals", "Pharmaceuticals"},
    {52, "engineering", "Engineering"},
    {53, "software", "Software"},
    {54, "hardware", "Hardware"},
    {60, "retail", "Retail"},
    {61, "wholesale", "Wholesale"},
    {62, "trade", "Trade"},
    {63, "real_estate", "Real Estate"},
    {68, "advertising", "Advertising"},
    {69, "broadcasting", "Broadcasting"},
    {70, "arts", "Arts"},
    {71, "tourism", "Tourism"},
    {75, "accounting", "Accounting"},
    {76, "banking", "Banking"},
    {77, "insurance", "Insurance"},
    {80, "education", "Education"},
    {81, "health", "Health"},
    {82, "social_services", "Social Services"},
    {83, "protection_services", "Protection Services"},
    {89, "services", "Services"},
    {84, "religion", "Religion"},
    {85, "non_profit_associations", "Non-Profit Associations"},
    {86, "library", "Library"},
    {87, "legal", "Legal"},
    {88, "government", "Government"},
    {97, "military", "Military"},
    {98, "homemaker", "Homemaker"},
    {99, "other", "Other"},
    {0, nullptr, nullptr},
};

// These numbers are separate from those of Industry: 5 is education here and dairy production
// there. The long texts are adjacent literals that join without a separator, so each break needs
// its own space, as after "flower". A search by text needs the whole text: "Sales" is found only
// because it is also the key.
const EnumEntry IndustrySector[] = {
    {1, "FoodServices", "Accommodation & Food Services (hotels, restaurants, bars)"},
    {2, "Agriculture",
     "Agriculture, Forestry, Fishing & Hunting (dairy, vegetable, grain, crops, gardening, landscaping, flower "
     "production, forestry handling)"},
    {3, "Tourism",
     "Culture, Entertainment, Tourism, Sports & Recreation (travel, vacations, film making, theater, musicians)"},
    {4, "Construction", "Construction (houses, buildings, bridges, airports, architects & planning)"},
    {5, "Education", "Educational Services (teaching, training, coaching)"},
    {6, "Finance",
     "Finance & Insurance (banks, money lenders, brokerage, investments, insurance, accounting)"},
    {7, "Health",
     "Health Care and Social Service (hospitals, doctors, dental, nursing and care facilities, therapy, "
     "counseling)"},
    {8, "Manufacturing",
     "Manufacturing & Production (all kinds of products including food, beverages, pharmaceuticals, wood, "
     "machinery, industrial supply, chemicals)"},
    {9, "Media",
     "Media & Information (newspapers, books, radio, TV, internet, magazines, telephone, telecommunications, "
     "advertising, marketing)"},
    {10, "Energy",
     "Mining & Energy (coal, gas, oil exploration, energy production and distribution, atomic energy)"},
    {11, "OtherServices",
     "Other Services (laundry, hairdresser, religious, housekeeper/maid, non-specific repair service)"},
    {12, "Professional",
     "Professional, Scientific, Technical Services (research & development, consulting, management, legal, "
     "security)"},
    {13, "PublicAdministration", "Public Administration (all levels of government, military, police)"},
    {14, "RealEstate", "Real Estate, Rental & Leasing (including property management)"},
    {15, "Sales", "Sales (wholesale, retail, trade, import & export)"},
    {16, "Transportation",
     "Transportation & Warehousing (transportation of any goods including postal services - air, rail, subway, "
     "ship, truck, bus)"},
    {0, nullptr, "IndustrySector"},
};

// The ids follow the row order from 1 to 9. Several texts say more than the key, as "Charity /
// Volunteer" for 8; the short word is found as a key, the full text only by EnumIdFromKeyOrText.
const EnumEntry WorkType[] = {
    {1, "Full", "Full Time"},
    {2, "Part", "Part Time"},
    {3, "Seasonal", "Seasonal / Summer Job"},
    {4, "Temporary", "Temporary"},
    {5, "Contract", "Contract"},
    {6, "Internship", "Internship"},
    {7, "Training", "Training"},
    {8, "Charity", "Charity / Volunteer"},
    {9, "Other", "Other"},
    {0, nullptr, "WorkType"},
};

// The order of display mixes the ids: 10 to 13 come before "Quit", which is 3, and "Other", 6, is
// last. 9 and 14 have no row. A combo asked to select 9 adds "<Other>" with 9 as data, which is
// not the listed "Other" with 6.
const EnumEntry OccupationTermination[] = {
    {1, "StillWorking", "Still Working"},
    {2, "EndOfContract", "End of Contract"},
    {10, "Promotion", "Promotion"},
    {11, "Redundancy", "Redundancy / Downsizing"},
    {12, "EmployerClosed", "Employer Closed"},
    {13, "EmployerBankruptcy", "Employer Bankruptcy"},
    {3, "Quit", "Quit"},
    {7, "Resigned", "Resigned"},
    {4, "Fired", "Fired"},
    {5, "Retirement", "Retirement"},
    {8, "Death", "Death"},
    {15, "Unknown", "Unknown"},
    {6, "Other", "Other"},
    {0, nullptr, "OccupationTermination"},
};

// A place that is both work place and residence is one value, 7, and not a sum of 5 and 1. It is
// shown before "Other", which has 6, and 4 has no row.
const EnumEntry OccupancyType[] = {
    {1, "PrimaryResidence", "Primary Residence"},
    {2, "TemporaryResidence", "Temporary Residence"},
    {3, "Accommodation", "Accommodation / Travel (Hotel, Camping, Trip, Vacation, Visit a Friend)"},
    {5, "WorkPlace", "Work Place"},
    {7, "WorkPlaceAndPrimaryResidence", "Work Place and Primary Residence (eg: farm, work at home)"},
    {6, "Other", "Other"},
    {0, nullptr, "OccupancyType"},
};

// The ranks of the users of a collaboration project, in rising order; the
// rank "NoRelation" that takes a user out of a project is read but never
// offered.
const EnumEntry CollaborationPermission[] = {
    {1, "Banned", "Banned"},
    {2, "ViewOnly", "View Only"},
    {3, "Collaborator", "Collaborator"},
    {4, "Moderator", "Moderator"},
    {5, "Administrator", "Administrator"},
    {6, "ProjectCreator", "Project Creator"},
    {0, "NoRelation", nullptr},
    {0, nullptr, "CollaborationPermission"},
};

namespace {

// The country rows with the storage of their texts; built once.
struct CountryTable {
  // Owns the code strings that the row keys point into, so it must not change once the rows are
  // made.
  std::vector<IcuCountry> countries;
  // The display texts, one for each country at the same index; the rows point into these strings
  // too.
  std::vector<std::string> texts;
  // Holds bare pointers into the two vectors above, so all three must live and move together.
  std::vector<EnumEntry> rows;
};

// The static is initialised once even when several threads arrive together. The work goes from the
// country list to the finished texts and then to the rows, since the rows take addresses from the
// first two.
const CountryTable& Countries() {
  static const CountryTable table = [] {
    CountryTable t;
    t.countries = ListIsoCountries();
    t.texts.reserve(t.countries.size());
    for (const IcuCountry& c : t.countries) {
      bool ascii = true;
      // The bytes are read as unsigned because a signed char would make 0xC3 negative and let it
      // pass as ASCII. A name with a letter such as "ç" is marked this way.
      for (unsigned char b : c.englishName) ascii = ascii && b < 0x80;
      // Non-ASCII names are UTF-8 and carry the PackedText marker that says so.
      t.texts.push_back(ascii ? c.englishName : "\xFE" + c.englishName);
    }
    t.rows.reserve(t.countries.size() + 1);
    // The rows come in a second loop, when the texts are complete: a short string keeps its
    // characters inside the object, and growth of the vector would move them. France becomes 250,
    // "FR", "France".
    for (size_t i = 0; i < t.countries.size(); ++i)
      t.rows.push_back(EnumEntry{t.countries[i].numericCode, t.countries[i].code.c_str(), t.texts[i].c_str()});
    // Added even when the list is empty, so the walks over the table find an end. Its text names
    // the dictionary section.
    t.rows.push_back(EnumEntry{0, nullptr, "Country"});
    // Returning the local builds it in place or moves it, and moved vectors keep their elements
    // where they are, so the row pointers stay good. A copy would leave them pointing into the
    // destroyed original.
    return t;
  }();
  return table;
}

}  // namespace

// The first call does the building, and later ones return the same address. The result ends with a
// null key like the constant tables, so the same lookups work on it.
const EnumEntry* Country() { return Countries().rows.data(); }

}  // namespace Enums
