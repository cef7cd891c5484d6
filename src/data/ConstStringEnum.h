/*
 * Turns one list of name and number pairs into an int32_t enumeration and its matching name table,
 * so code can ask for a text by a checked key. ConstStringManager::FindString casts the key to its
 * number and looks that up among the symbols given to the table's rows; a member whose number
 * differs from its row's symbol yields another text or an empty one. A key is therefore added,
 * moved or removed here and in the string table together.
 */
#pragma once
// Keys of every text the player reads. Numbered from 0 without gaps: the string table lists these key
// names once each and in this order, since a key's number is the position its name is registered at.
// The booster table's text columns name these members.
#include "data/Enums.h"

// X is applied once to each pair, so the caller decides what an entry becomes. A new key goes last
// with the next number, and the entry before it then needs a trailing backslash. Inserting in the
// middle shifts every later number and needs the same shift in the table's rows. A line comment
// cannot stand between entries: the backslash would carry it on over the next one.
#define SV_CONST_STRING_ENUM(X) \
    X(UI_Play, 0) \
    X(UI_StageFormat, 1) \
    X(UI_PlaneInfo_Power, 2) \
    X(UI_PlaneInfo_Speed, 3) \
    X(UI_ItemGet_PowerUp, 4) \
    X(UI_ItemGet_SpeedUp, 5) \
    X(UI_ItemGet_MultiShot, 6) \
    X(UI_ItemGet_Shield, 7) \
    X(UI_ItemGet_Coin, 8) \
    X(UI_ItemGet_Fever, 9) \
    X(UI_ItemGet_Score, 10) \
    X(UI_PopupTitle_Pause, 11) \
    X(UI_PopupTitle_Quit, 12) \
    X(UI_PopupTitle_Continue, 13) \
    X(UI_Continue_Revive, 14) \
    X(UI_Continue_Cancel, 15) \
    X(UI_Result_Share, 16) \
    X(UI_PopupTitle_OfflineReward, 17) \
    X(UI_OfflineReward_Claim, 18) \
    X(UI_PopupTitle_Customize, 19) \
    X(UI_Customize_Plane_01, 20) \
    X(UI_Customize_Plane_02, 21) \
    X(UI_Customize_Plane_03, 22) \
    X(UI_Customize_Plane_04, 23) \
    X(UI_Customize_Plane_05, 24) \
    X(UI_Customize_Plane_06, 25) \
    X(UI_Customize_Plane_Detail_01, 26) \
    X(UI_Customize_Plane_Detail_02, 27) \
    X(UI_Customize_Plane_Detail_03, 28) \
    X(UI_Customize_Plane_Detail_04, 29) \
    X(UI_Customize_Plane_Detail_05, 30) \
    X(UI_Customize_Plane_Detail_06, 31) \
    X(UI_Customize_Buy, 32) \
    X(UI_Customize_MainTheme, 33) \
    X(UI_Customize_Bgm_01, 34) \
    X(UI_Customize_Bgm_02, 35) \
    X(UI_Customize_Bgm_03, 36) \
    X(UI_Customize_Bgm_04, 37) \
    X(UI_Customize_Bgm_05, 38) \
    X(UI_Customize_Ads_Limit, 39) \
    X(UI_Booster_Title, 40) \
    X(UI_Booster_Unlock, 41) \
    X(UI_Booster_Upgrade, 42) \
    X(UI_Booster_Default_01, 43) \
    X(UI_Booster_Default_02, 44) \
    X(UI_Booster_Default_03, 45) \
    X(UI_Booster_Default_04, 46) \
    X(UI_Booster_Default_05, 47) \
    X(UI_Booster_Default_06, 48) \
    X(UI_Booster_Upgrade_01, 49) \
    X(UI_Booster_Upgrade_02, 50) \
    X(UI_Booster_Upgrade_03, 51) \
    X(UI_Booster_Upgrade_04, 52) \
    X(UI_Booster_Upgrade_05, 53) \
    X(UI_Booster_Upgrade_06, 54) \
    X(UI_Booster_Msg_02, 55) \
    X(UI_Booster_Msg_03, 56) \
    X(UI_PopupTitle_Shop, 57) \
    X(UI_Shop_Coin, 58) \
    X(UI_Shop_Free, 59) \
    X(UI_PopupTitle_Setting, 60) \
    X(UI_Setting_GooglePlayGames, 61) \
    X(UI_Setting_GameCenter, 62) \
    X(UI_Setting_Connected, 63) \
    X(UI_Setting_Disconnected, 64) \
    X(UI_Setting_Achievement, 65) \
    X(UI_Setting_Leaderboard, 66) \
    X(UI_Setting_On, 67) \
    X(UI_Setting_Off, 68) \
    X(UI_Setting_VisitStore, 69) \
    X(UI_Setting_VisitFacebook, 70) \
    X(UI_Setting_Store, 71) \
    X(UI_Setting_Facebook, 72) \
    X(UI_Setting_TermsOfService, 73) \
    X(UI_Setting_PrivacyPolicy, 74) \
    X(UI_Notice_Title, 75) \
    X(UI_Notice_Ok, 76) \
    X(UI_Notice_Cancel, 77) \
    X(UI_Notice_Offline, 78) \
    X(UI_Notice_Fail_GooglePlay, 79) \
    X(UI_Notice_Fail_GameCenter, 80) \
    X(UI_Notice_Fail_NoCoin, 81) \
    X(UI_Notice_Fail_NoAds, 82) \
    X(UI_Notice_GameCenter, 83) \
    X(UI_Notice_GameCenter_Logout, 84) \
    X(UI_Notice_Connect_GooglePlay, 85) \
    X(UI_Notice_Connect_GameCenter, 86) \
    X(UI_Notice_Connect_Warning, 87) \
    X(UI_AndroidPermission_Title, 88) \
    X(UI_AndroidPermission_Msg, 89) \
    X(UI_AndroidPermission_Agree, 90) \
    X(UI_AndroidPermission_Cancel, 91) \
    X(UI_Notice_Fail_Save, 92) \
    X(UI_Result_NewBest, 93)
// Expands the list twice: UI_StageFormat becomes the enumerator UI_StageFormat = 1 and the table
// entry with the name "UI_StageFormat" and value 1. The EnumTraits specialisation lets MakeField
// accept record fields of this type. No member means "no text": a zero-initialised key is UI_Play.
// The count below is the last number plus one, 93 + 1 = 94, and changes with the list.
SV_DECLARE_ENUM(ConstStringEnum, SV_CONST_STRING_ENUM)

inline constexpr int32_t kConstStringEnumCount = 94;
