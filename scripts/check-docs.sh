#!/usr/bin/env bash
# Checks the docs: every relative link and picture in README.md,
# CONTRIBUTING.md and docs/**/*.md points to a file or folder that exists, a
# "#anchor" into a Markdown file names one of its headings (GitHub's slugs),
# and README.md has at most 220 lines. Links in code blocks and code spans are
# not links; links with a scheme (https:, mailto:) are not checked.
#
#   scripts/check-docs.sh [ROOT]     # ROOT: the tree to check (default: this one)
#
# Prints each problem as FILE:LINE: what is wrong, and exits with 1 if there is any.
# Needs only bash and perl-base (Essential on Debian).
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

readme_limit=220
status=0
lines=$(wc -l <README.md)
if [ "$lines" -gt "$readme_limit" ]; then
  echo "README.md: $lines lines, more than $readme_limit: move material into docs/" >&2
  status=1
fi

files=(README.md)
[ -f CONTRIBUTING.md ] && files+=(CONTRIBUTING.md)
while IFS= read -r f; do files+=("$f"); done < <(find docs -name '*.md' -type f 2>/dev/null | sort)

perl -e '
use strict;
use warnings;
use utf8;
use File::Basename qw(dirname);
binmode(STDERR, ":utf8");

my %slugs;  # file => { slug => 1 }

sub read_lines {
    my ($file) = @_;
    open(my $fh, "<:utf8", $file) or return undef;
    my @l = <$fh>;
    close $fh;
    chomp @l;
    return \@l;
}

# Lines outside fenced and indented code blocks: [line number, text].
sub prose_lines {
    my ($lines) = @_;
    my @out;
    my ($fence, $prev_blank, $in_indented) = ("", 1, 0);
    for my $i (0 .. $#$lines) {
        my $t = $lines->[$i];
        if ($fence ne "") {
            $fence = "" if $t =~ /^\s{0,3}\Q$fence\E\s*$/;
            next;
        }
        if ($t =~ /^\s{0,3}(```+|~~~+)/) { $fence = $1; $in_indented = 0; next; }
        my $blank = $t =~ /^\s*$/;
        if (!$blank && $t =~ /^(?: {4}|\t)/ && ($prev_blank || $in_indented)) {
            $in_indented = 1;
        } elsif (!$blank) {
            $in_indented = 0;
        }
        $prev_blank = $blank;
        next if $in_indented || $blank;
        push @out, [$i + 1, $t];
    }
    return \@out;
}

sub slug {
    my ($h) = @_;
    $h =~ s/!?\[([^\]]*)\]\([^)]*\)/$1/g;   # links and pictures: their text
    $h =~ s/<[^>]*>//g;                     # inline HTML
    $h =~ tr/`*//d;                         # code and emphasis marks
    $h = lc $h;
    $h =~ s/[^\p{L}\p{M}\p{N}\p{Pc} -]//g;
    $h =~ tr/ /-/;
    return $h;
}

sub headings {
    my ($file) = @_;
    return $slugs{$file} if exists $slugs{$file};
    my %s;
    my %seen;
    my $lines = read_lines($file) // [];
    for my $pl (@{ prose_lines($lines) }) {
        next unless $pl->[1] =~ /^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$/;
        my $base = slug($1);
        my $n = $seen{$base}++;
        $s{ $n ? "$base-$n" : $base } = 1;
    }
    return $slugs{$file} = \%s;
}

sub resolve {
    my ($from, $target) = @_;
    return $target =~ s{^/}{}r if $target =~ m{^/};
    my $dir = dirname($from);
    my $p = $dir eq "." ? $target : "$dir/$target";
    my @parts;
    for my $c (split m{/}, $p) {
        next if $c eq "" || $c eq ".";
        if ($c eq "..") { return undef unless @parts; pop @parts; next; }
        push @parts, $c;
    }
    return join("/", @parts);
}

my $problems = 0;
for my $file (@ARGV) {
    my $lines = read_lines($file);
    unless ($lines) { print STDERR "$file: cannot be read\n"; $problems++; next; }
    for my $pl (@{ prose_lines($lines) }) {
        my ($n, $t) = @$pl;
        $t =~ s/(`+)(.+?)\1/x/g;   # code spans are not links
        my @targets;
        while ($t =~ /(!?)\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)/g) {
            push @targets, [$1 ? "picture" : "link", $2];
        }
        while ($t =~ /<(img|a)\b[^>]*?\b(?:src|href)="([^"]*)"/gi) {
            push @targets, [lc($1) eq "img" ? "picture" : "link", $2];
        }
        for my $tg (@targets) {
            my ($kind, $target) = @$tg;
            next if $target =~ /^[A-Za-z][A-Za-z0-9+.-]*:/;   # https:, mailto:, ...
            if ($target eq "") { print STDERR "$file:$n: empty $kind target\n"; $problems++; next; }
            my ($path, $anchor) = $target =~ /^([^#]*)(?:#(.*))?$/;
            $path =~ s/%([0-9A-Fa-f]{2})/chr(hex($1))/ge;
            my $resolved = $path eq "" ? $file : resolve($file, $path);
            if (!defined $resolved || !-e $resolved) {
                print STDERR "$file:$n: $kind to \"$target\": no such file\n";
                $problems++;
                next;
            }
            next unless defined $anchor && $anchor ne "";
            next unless $resolved =~ /\.md$/i;
            unless (headings($resolved)->{ lc $anchor }) {
                print STDERR "$file:$n: $kind to \"$target\": $resolved has no heading with the anchor #$anchor\n";
                $problems++;
            }
        }
    }
}
exit($problems ? 1 : 0);
' "${files[@]}" || status=1

if [ "$status" -ne 0 ]; then
  echo "check-docs: the docs have broken links or pictures, or the README is too long (see above)." >&2
  exit 1
fi
echo "check-docs: ${#files[@]} files, every link and picture resolves; README.md has $lines lines."
