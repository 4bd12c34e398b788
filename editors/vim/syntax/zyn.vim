" Vim syntax file for ZYN scripts (the add-on language of the LORD door game).
" A line is a command when it starts with a keyword (in any case), a comment
" or header line when it starts with "@;@", a label when it starts with "@#";
" every other line is text with colour codes, macros and "@*@" tokens.
if exists('b:current_syntax')
  finish
endif

syntax case ignore
syntax match zynComment /^@;@.*$/ contains=zynHeader
syntax match zynHeader /^@;@\zs@\%(PROGRAM\|VERSION\|NAME\|SCRIPTVERSION\|VARIABLE[1-5]\)@\ze / contained
syntax match zynLabel /^@#.*$/
" The keywords of the dispatcher, longest first, at the start of a line and
" after a condition's word (the rest of the line is a line of its own).
syntax match zynKeyword /^\%(@FORESTSEARCH@\|@EXPERIENCE@\|@DRUNKLEVEL@\|@WEIRDEVENT@\|@SETHVIOLET@\|@SEENMASTER@\|@SEENDRAGON@\|@HITPOINTS@\|@VARIABLE1@\|@VARIABLE2@\|@VARIABLE3@\|@VARIABLE4@\|@VARIABLE5@\|@WEAPONNUM@\|@ARMOURNUM@\|@STRENGTH@\|@SKILLUSE@\|@RANDOMU1@\|@BARDSONG@\|@NEWSLINE@\|@KILLSAVE@\|@ARMORNUM@\|@DEFENSE@\|@SPIRITS@\|@FLIRTED@\|@MAILEND@\|@NEWSEND@\|@GETROOM@\|@FOREST@\|@FIGHTS@\|@HITMAX@\|@VISITS@\|@SEARCH@\|@NOSHOW@\|@RUNZYN@\|@PRISON@\|@WEAPON@\|@ARMOUR@\|@RANDOM@\|@PROMPT@\|@IFNOT@\|@SKILL@\|@CHARM@\|@KILLS@\|@USER1@\|@USER2@\|@USER3@\|@USER4@\|@USER5@\|@FAIRY@\|@HORSE@\|@STATS@\|@CLEAR@\|@SPACE@\|@DELAY@\|@YESNO@\|@KIDS@\|@LAYS@\|@GOLD@\|@BANK@\|@GEMS@\|@SHOW@\|@HEAL@\|@GOTO@\|@MORE@\|@KILL@\|@EXIT@\|@MAIL@\|@NEWS@\|@SEX@\|@END@\|@IF@\)/ nextgroup=zynOperand
syntax match zynCondition /^@IF\%(NOT\)\=@ \S\+ /me=e-1 contains=zynIfKeyword nextgroup=zynRest skipwhite
syntax match zynIfKeyword /^@IF\%(NOT\)\=@/ contained
syntax match zynRest /\%(@FORESTSEARCH@\|@EXPERIENCE@\|@DRUNKLEVEL@\|@WEIRDEVENT@\|@SETHVIOLET@\|@SEENMASTER@\|@SEENDRAGON@\|@HITPOINTS@\|@VARIABLE1@\|@VARIABLE2@\|@VARIABLE3@\|@VARIABLE4@\|@VARIABLE5@\|@WEAPONNUM@\|@ARMOURNUM@\|@STRENGTH@\|@SKILLUSE@\|@RANDOMU1@\|@BARDSONG@\|@NEWSLINE@\|@KILLSAVE@\|@ARMORNUM@\|@DEFENSE@\|@SPIRITS@\|@FLIRTED@\|@MAILEND@\|@NEWSEND@\|@GETROOM@\|@FOREST@\|@FIGHTS@\|@HITMAX@\|@VISITS@\|@SEARCH@\|@NOSHOW@\|@RUNZYN@\|@PRISON@\|@WEAPON@\|@ARMOUR@\|@RANDOM@\|@PROMPT@\|@IFNOT@\|@SKILL@\|@CHARM@\|@KILLS@\|@USER1@\|@USER2@\|@USER3@\|@USER4@\|@USER5@\|@FAIRY@\|@HORSE@\|@STATS@\|@CLEAR@\|@SPACE@\|@DELAY@\|@YESNO@\|@KIDS@\|@LAYS@\|@GOLD@\|@BANK@\|@GEMS@\|@SHOW@\|@HEAL@\|@GOTO@\|@MORE@\|@KILL@\|@EXIT@\|@MAIL@\|@NEWS@\|@SEX@\|@END@\|@IF@\)/ contained nextgroup=zynOperand
syntax match zynOperand /.*$/ contained contains=zynNumber,zynLabelTarget
syntax match zynLabelTarget /@#.*$/ contained
syntax match zynNumber /[-+]\=\<\d\+\>/ contained
syntax case match
syntax match zynColour /`[0-9!@#$%)ry]/
syntax match zynMacro /`[nawso[\]m<>ul]/
syntax match zynToken /@\*@\w\+@\*@/

highlight default link zynComment Comment
highlight default link zynHeader PreProc
highlight default link zynLabel Label
highlight default link zynLabelTarget Label
highlight default link zynKeyword Statement
highlight default link zynIfKeyword Conditional
highlight default link zynRest Statement
highlight default link zynNumber Number
highlight default link zynColour Special
highlight default link zynMacro Macro
highlight default link zynToken Identifier

let b:current_syntax = 'zyn'
