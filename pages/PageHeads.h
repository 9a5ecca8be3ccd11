// The heads of the generated item pages: the result pages and the shop pages
// share them, list and big pictures.
#pragma once

// Head texts of the two pages, exactly as the view expects them: meta
// charset, style sheet, the page's scripts and the opening body tag.
extern const char* const ListPageHead;
extern const char* const PicturePageHead;
