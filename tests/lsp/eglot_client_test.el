;;; eglot_client_test.el --- Emacs' eglot drives zyntest --lsp  -*- lexical-binding: t -*-
;; Run: emacs --batch -l eglot_client_test.el, with ZYNTEST naming the
;; program and WORK a fresh folder. Opens a script with planted mistakes,
;; waits for its diagnostics through flymake, and follows a jump to its label
;; with xref; exits 0 when every check holds.
(require 'eglot)
(require 'flymake)
(require 'xref)

(defvar zyn-failures nil)
(defun zyn-check (ok what) (unless ok (push what zyn-failures)))

(define-derived-mode zyn-mode fundamental-mode "ZYN" "ZYN scripts.")
(let* ((zyntest (or (getenv "ZYNTEST") (error "ZYNTEST names the program")))
       (work (file-name-as-directory (or (getenv "WORK") (error "WORK names a scratch folder"))))
       (path (concat work "PLANTED.ZYN")))
  (add-to-list 'eglot-server-programs `(zyn-mode . (,zyntest "--lsp")))
  (with-temp-file path
    (set-buffer-file-coding-system 'cp437-dos)
    (insert "@GLOD@ +5\n@GOTO@ @#SHOP\n\u2500 a box line\n@#SHOP\n@GOTO@ @#NOWHERE\n"))
  (let ((coding-system-for-read 'cp437-dos)) (find-file path))
  (zyn-mode)
  (let ((server (eglot '(zyn-mode) (cons 'transient work) 'eglot-lsp-server (list zyntest "--lsp") "zyn")))
    (zyn-check (eglot-current-server) "eglot manages the buffer")
    ;; Diagnostics: wait until flymake has them from the server.
    (let ((deadline (+ (float-time) 10)))
      (while (and (< (float-time) deadline) (null (flymake-diagnostics)))
        (accept-process-output nil 0.1)))
    (let ((found (sort (mapcar (lambda (d)
                                 (format "%d:%s" (line-number-at-pos (flymake-diagnostic-beg d))
                                         (flymake-diagnostic-type d)))
                               (flymake-diagnostics))
                       #'string<)))
      (zyn-check (equal found '("1:eglot-warning" "3:eglot-warning" "5:eglot-error"))
                 (format "diagnostics: %S" found)))
    (let ((messages (mapcar #'flymake-diagnostic-text (flymake-diagnostics))))
      (zyn-check (seq-some (lambda (m) (string-match-p "did you mean \"@GOLD@\"" m)) messages)
                 (format "the unknown command's message: %S" messages)))
    ;; Definition: from the jump on line 2 to the label on line 4.
    (goto-char (point-min))
    (forward-line 1)
    (search-forward "@#SHOP")
    (backward-char 2)
    (let* ((backend (xref-find-backend))
           (definitions (xref-backend-definitions backend (xref-backend-identifier-at-point backend)))
           (location (and definitions (xref-item-location (car definitions)))))
      (zyn-check location "a definition of the jump")
      (when location
        (with-current-buffer (marker-buffer (xref-location-marker location))
          (save-excursion
            (goto-char (xref-location-marker location))
            (zyn-check (= (line-number-at-pos) 4) (format "the definition is line %d" (line-number-at-pos)))))))
    (eglot-shutdown server)))

(if zyn-failures
    (progn (princ (format "FAILED:\n  %s\n" (mapconcat #'identity (reverse zyn-failures) "\n  "))) (kill-emacs 1))
  (princ "eglot client: all checks passed\n")
  (kill-emacs 0))
