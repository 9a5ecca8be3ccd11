// The heads of the generated item pages: the result pages and the shop pages
// share them, list and big pictures.
#pragma once

// Head texts of the two pages, exactly as the view expects them: meta
// charset, style sheet, the page's scripts and the opening body tag.
extern const char* const ListPageHead;
extern const char* const PicturePageHead;

// What the pages of both heads need from a view that shows them in Chromium:
// their style sheets were written for an older engine, and these rules give
// them the look they had there, without touching the heads. Meant for the
// pages whose body says scroll="no", that is every page of these heads.
extern const char* const EngineLayoutStyle;
