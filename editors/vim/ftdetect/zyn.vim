" ZYN scripts of the LORD door game's add-ons: *.zyn, in code page 437.
augroup zyn_filetype
  autocmd!
  " Read the file as code page 437, then give the other files their encodings back.
  autocmd BufReadPre *.zyn,*.ZYN let s:zyn_encodings = &fileencodings | set fileencodings=cp437
  autocmd BufReadPost *.zyn,*.ZYN if exists('s:zyn_encodings') | let &fileencodings = s:zyn_encodings | unlet s:zyn_encodings | endif
  autocmd BufRead,BufNewFile *.zyn,*.ZYN setfiletype zyn
  autocmd BufNewFile *.zyn,*.ZYN setlocal fileencoding=cp437 fileformat=dos
augroup END
