! Reference output for the formatting kit's tests, written by the Fortran runtime itself.
! Reads one request per line from standard input and writes the resulting record(s) to
! standard output:
!   R desc w d e hex   one real (64-bit pattern in hex) through the edit descriptor desc
!                      (F, E, D, ES, EN, G, 1PE); e = 0: no exponent width
!   I w m v            one integer(8) through Iw (m < 0) or Iw.m
!   L w c              one logical (c = T or F) through Lw
!   d hex              print *, one real(8)
!   s hex              print *, one real(4) (32-bit pattern in hex)
!   i v                print *, one default integer
!   k v                print *, one integer(8)
!   mixed              the fixed set of mixed list-directed lines below
program format_reference
  implicit none
  character(len=256) :: line, desc
  character(len=64) :: fmt
  integer :: w, d, e, m, ios, i4
  integer(8) :: bits, v
  integer(4) :: bits4
  real(8) :: x
  real(4) :: s
  character(len=1) :: c

  do
    read (*, '(A)', iostat=ios) line
    if (ios /= 0) exit
    select case (line(1:1))
    case ('R')
      read (line(2:), *) desc, w, d, e, fmt
      read (fmt, '(Z16)') bits
      x = transfer(bits, x)
      if (e > 0 .and. trim(desc) /= 'D') then
        write (fmt, '("(", A, I0, ".", I0, "E", I0, ")")') trim(desc), w, d, e
      else
        write (fmt, '("(", A, I0, ".", I0, ")")') trim(desc), w, d
      end if
      write (*, fmt) x
    case ('I')
      read (line(2:), *) w, m, v
      if (m < 0) then
        write (fmt, '("(I", I0, ")")') w
      else
        write (fmt, '("(I", I0, ".", I0, ")")') w, m
      end if
      write (*, fmt) v
    case ('L')
      read (line(2:), *) w, c
      write (fmt, '("(L", I0, ")")') w
      write (*, fmt) c == 'T'
    case ('d')
      read (line(2:), '(1X, Z16)') bits
      print *, transfer(bits, x)
    case ('s')
      read (line(2:), '(1X, Z8)') bits4
      print *, transfer(bits4, s)
    case ('i')
      read (line(2:), *) i4
      print *, i4
    case ('k')
      read (line(2:), *) v
      print *, v
    case ('m')
      call mixed_lines()
    end select
  end do

contains

  ! Keep in step with mixed_lines() in test_fortran_format.cpp.
  subroutine mixed_lines()
    integer :: i
    real(8) :: zero
    zero = 0d0
    print *, 'nel    ', 8
    print *, 'UKS ?  ', .false.
    print *, 'x', 1.5d0, -0.00123d0
    print *, 'a', 'b', 3, 'c', 'd'
    print *, 1, 2.5d0, .true., 'end'
    print *, 1.5, 'q', 7_8
    print *, .true., .false., -4
    print *, 'e', -1d300, 1d-300, 'f'
    print *, 'text', ' with blanks ', 1, ' ', 2
    print *, ''
    print *, 3.0d0, 4.0, 5, 0.1
    print *, 'inf', -1d0 / zero, 'nan', sqrt(zero - 1d0)
    print *, (dble(i) / 7d0, i = 1, 30)
    print *, 'k=', 123456789012_8, 'n=', -2147483647 - 1
    print *, 5_1, -127_1, 'a', 5_2, 5_16
  end subroutine mixed_lines

end program format_reference
